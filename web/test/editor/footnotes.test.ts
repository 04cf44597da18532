import { describe, expect, test } from "vitest";
import type { Node } from "prosemirror-model";
import { undo } from "prosemirror-history";
import type { EditorState } from "prosemirror-state";
import { createEditorState, documentSchema, parseMarkdown, serializeMarkdown } from "../../editor";
import { def, doc, p, ref } from "./helpers";

function footnotes(node: Node) {
  const refs: string[] = [];
  const defs: [string, string][] = [];
  node.descendants((child) => {
    if (child.type.name === "footnote_ref") refs.push(child.attrs.id);
    if (child.type.name === "footnote_def") defs.push([child.attrs.id, child.textContent]);
    return true;
  });
  return { refs, defs, last: node.lastChild!.type.name };
}

/** Applies a change the way the view does and reports the appended transactions. */
function change(state: EditorState, edit: (state: EditorState) => ReturnType<EditorState["tr"]["insertText"]>) {
  const { state: next, transactions } = state.applyTransaction(edit(state));
  return { next, appended: transactions.slice(1) };
}

const endOfFirstParagraph = (state: EditorState) => state.doc.firstChild!.nodeSize - 1;

describe("footnote invariant", () => {
  test("a reference inserted between 1 and 2 renumbers all and moves the texts along", () => {
    const state = createEditorState(doc(p("a", ref("1"), "b", ref("2")), def("1", "甲"), def("2", "乙")));
    const between = 3; // after "a" and reference 1
    const { next, appended } = change(state, (s) => s.tr.insert(between, documentSchema.nodes.footnote_ref.create({ id: "3" })));
    expect(footnotes(next.doc)).toEqual({
      refs: ["1", "2", "3"],
      defs: [["1", "甲"], ["2", ""], ["3", "乙"]],
      last: "footnote_def",
    });
    expect(appended).toHaveLength(1);
    expect(appended[0].getMeta("footnoteSync")).toBe(true);
  });

  test("references sharing an id get consecutive numbers on the next change, each with the text", () => {
    const state = createEditorState(doc(p("x", ref("a"), "y", ref("a")), def("a", "共用")));
    const { next } = change(state, (s) => s.tr.insertText("z", endOfFirstParagraph(s)));
    expect(footnotes(next.doc)).toEqual({
      refs: ["1", "2"],
      defs: [["1", "共用"], ["2", "共用"]],
      last: "footnote_def",
    });
  });

  test("a definition read with links keeps its Markdown when renumbered", () => {
    const state = createEditorState(parseMarkdown('a[^x]b[^x]\n\n<fn-def data-id="x">见 [官网](https://a.cn)</fn-def>'));
    const { next } = change(state, (s) => s.tr.insertText("z", endOfFirstParagraph(s)));
    expect(footnotes(next.doc).defs).toEqual([["1", "见 官网"], ["2", "见 官网"]]);
    const definition = (id: string) => `<fn-def data-id="${id}">\n见 [官网](https://a.cn)\n</fn-def>`;
    expect(serializeMarkdown(next.doc)).toBe(`a[^1]b[^2]z\n\n${definition("1")}\n\n${definition("2")}`);
  });

  test.each([
    ['<fn-def data-id="1">见 [官网](https://a.cn) 和 *重点*</fn-def>', '<fn-def data-id="1">\n见 [官网](https://a.cn) 和 *重点！*\n</fn-def>'],
    ["[^1]: 见 [官网](https://a.cn) 和 *重点*", "[^1]: 见 [官网](https://a.cn) 和 *重点！*"],
  ])("an edit to the text of %j keeps the markup it was read with", (definition, written) => {
    const state = createEditorState(parseMarkdown(`正文[^1]\n\n${definition}`));
    const end = state.doc.content.size - 1;
    const { next } = change(state, (s) => s.tr.insertText("！", end));
    expect(serializeMarkdown(next.doc)).toBe(`正文[^1]\n\n${written}`);
  });

  test("definitions out of place move to the end in reference order", () => {
    const state = createEditorState(doc(def("2", "乙"), p(ref("1"), ref("2")), def("1", "甲"), p("尾")));
    const { next } = change(state, (s) => s.tr.insertText("!", s.doc.content.size - 1));
    expect(footnotes(next.doc)).toEqual({ refs: ["1", "2"], defs: [["1", "甲"], ["2", "乙"]], last: "footnote_def" });
    expect(next.doc.child(1).textContent).toBe("尾!");
  });

  test("deleting a reference removes its definition and renumbers the rest", () => {
    const state = createEditorState(doc(p(ref("1"), "和", ref("2")), def("1", "甲"), def("2", "乙")));
    const { next } = change(state, (s) => s.tr.delete(1, 2));
    expect(footnotes(next.doc)).toEqual({ refs: ["1"], defs: [["1", "乙"]], last: "footnote_def" });
  });

  test("definitions without any reference leave a valid document", () => {
    const state = createEditorState(doc(def("1", "孤立"), def("2", "孤立")));
    const { next } = change(state, (s) => s.tr.insertText("x", 1));
    expect(footnotes(next.doc)).toEqual({ refs: [], defs: [], last: "paragraph" });
    next.doc.check();
  });

  test("typing in an ordered document or inside a definition appends nothing", () => {
    const state = createEditorState(doc(p("正文", ref("1")), def("1", "注")));
    const typed = change(state, (s) => s.tr.insertText("字", 1));
    expect(typed.appended).toHaveLength(0);
    const inDefinition = typed.next.doc.child(1);
    const defStart = typed.next.doc.firstChild!.nodeSize + 1;
    const edited = change(typed.next, (s) => s.tr.insertText("释", defStart + inDefinition.content.size));
    expect(edited.appended).toHaveLength(0);
    expect(footnotes(edited.next.doc).defs).toEqual([["1", "注释"]]);
  });

  test("undo takes back the change and its renumbering together", () => {
    const state = createEditorState(doc(p("a", ref("1")), def("1", "甲")));
    const { next } = change(state, (s) => s.tr.insert(1, documentSchema.nodes.footnote_ref.create({ id: "9" })));
    expect(footnotes(next.doc).refs).toEqual(["1", "2"]);
    let undone = next;
    undo(next, (tr) => {
      undone = next.applyTransaction(tr).state;
    });
    expect(footnotes(undone.doc)).toEqual({ refs: ["1"], defs: [["1", "甲"]], last: "footnote_def" });
  });
});

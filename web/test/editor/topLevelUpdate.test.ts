// @vitest-environment happy-dom
import { afterEach, describe, expect, test, vi } from "vitest";
import type { EditorState, Transaction } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { createEditorState, documentSchema, mountEditor, parseMarkdown } from "../../editor";
import { searchHighlightKey } from "../../search/searchHighlight";

const views: EditorView[] = [];
afterEach(() => {
  for (const view of views.splice(0)) view.destroy();
  document.body.innerHTML = "";
});

function mount(state: EditorState): EditorView {
  const place = document.createElement("div");
  document.body.append(place);
  const view = mountEditor(place, state, { resolveImageSrc: (src) => src });
  views.push(view);
  return view;
}

interface Desc {
  children: { matchesNode(...args: unknown[]): boolean }[];
}
const topDescs = (view: EditorView) => (view as unknown as { docView: Desc }).docView.children;

const TEXT = [
  "# 标题",
  "第一段文字。",
  "- 列表一\n- 列表二",
  "中间一段。",
  "- [ ] 任务",
  "```js\nlet a = 1;\n```",
  "第二段 cat 文字。",
  "> 引用",
  "最后一段。",
].join("\n\n");

/** Position just after the first occurrence of `text`. */
function after(state: EditorState, text: string): number {
  let found = -1;
  state.doc.descendants((node, pos) => {
    if (found < 0 && node.isText && node.text!.includes(text)) found = pos + node.text!.indexOf(text) + text.length;
    return found < 0;
  });
  if (found < 0) throw new Error(`"${text}" is not in the document`);
  return found;
}

/** Position of the first node of a type. */
function nodePos(state: EditorState, type: string): number {
  let found = -1;
  state.doc.descendants((node, pos) => {
    if (found < 0 && node.type.name === type) found = pos;
    return found < 0;
  });
  return found;
}

const { nodes } = documentSchema;
const query = { query: "cat", opts: { fuzzy: false, caseSensitive: false, regex: false }, activeIndex: 0, drawn: [0, 1000] as const };

// [case, edit, whether only the changed blocks are visited]
const cases: [string, (s: EditorState) => Transaction, boolean][] = [
  ["typing in a paragraph", (s) => s.tr.insertText("字", after(s, "第一段")), true],
  ["typing in a list item", (s) => s.tr.insertText("字", after(s, "列表二")), true],
  ["typing in two blocks at once", (s) => s.tr.insertText("字", after(s, "第一段")).insertText("字", after(s, "最后")), true],
  ["typing in a code block", (s) => s.tr.insertText("x", after(s, "let a")), true],
  ["ticking a task", (s) => s.tr.setNodeAttribute(nodePos(s, "task_item"), "checked", true), true],
  ["a bold word", (s) => s.tr.addMark(after(s, "第一段") - 3, after(s, "第一段"), documentSchema.marks.strong.create()), true],
  ["splitting a paragraph", (s) => s.tr.split(after(s, "第一段")), false],
  ["deleting a block", (s) => s.tr.delete(after(s, "第一段文字。") - 7, after(s, "第一段文字。") + 1), false],
  ["a paragraph made a heading", (s) => s.tr.setBlockType(after(s, "最后"), after(s, "最后"), nodes.heading, { level: 2 }), false],
  ["find marks drawn", (s) => s.tr.setMeta(searchHighlightKey, query), false],
];

describe("redrawing the top level", () => {
  test.each(cases)("%s: drawn as a fresh editor draws it", (_name, edit, short) => {
    const view = mount(createEditorState(parseMarkdown(TEXT)));
    const untouched = topDescs(view)[topDescs(view).length - 2];
    const walked = vi.spyOn(untouched, "matchesNode");
    view.dispatch(edit(view.state));
    expect(view.dom.innerHTML).toBe(mount(view.state).dom.innerHTML);
    // ProseMirror's own walk asks every block whether it is still the same.
    expect(walked.mock.calls.length === 0).toBe(short);
  });

  test("marks taken away again redraw the blocks that had them", () => {
    const view = mount(createEditorState(parseMarkdown(TEXT)));
    view.dispatch(view.state.tr.setMeta(searchHighlightKey, query));
    expect(view.dom.querySelectorAll(".search-match")).toHaveLength(1);
    view.dispatch(view.state.tr.setMeta(searchHighlightKey, { query: "" }));
    view.dispatch(view.state.tr.insertText("字", after(view.state, "第一段")));
    expect(view.dom.querySelectorAll(".search-match")).toHaveLength(0);
    expect(view.dom.innerHTML).toBe(mount(view.state).dom.innerHTML);
  });
});

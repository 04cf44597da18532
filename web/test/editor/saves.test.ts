import { describe, expect, test } from "vitest";
import { undo } from "prosemirror-history";
import type { Node } from "prosemirror-model";
import type { EditorState, Transaction } from "prosemirror-state";
import { createEditorState, documentSchema, parseMarkdown, serializeMarkdown } from "../../editor";

// What a save writes after an edit in the editor: the blocks the writer changed, in the canonical
// form, and every other block exactly as the file had it, with what stood between them.

const { nodes } = documentSchema;

/** The position right after the first `text` in the document. */
function after(doc: Node, text: string): number {
  let found = -1;
  doc.descendants((node, pos) => {
    if (found >= 0) return false;
    if (node.isText && node.text!.includes(text)) found = pos + node.text!.indexOf(text) + text.length;
    return true;
  });
  if (found < 0) throw new Error(`"${text}" is not in the document`);
  return found;
}

/** The top-level block holding `text`: its start and end. */
function blockOf(doc: Node, text: string): { from: number; to: number } {
  const at = doc.resolve(after(doc, text));
  return { from: at.before(1), to: at.after(1) };
}

type Edit = (state: EditorState) => Transaction;
const typeAfter = (text: string, typed: string): Edit => (s) => s.tr.insertText(typed, after(s.doc, text));
const deleteBlock = (text: string): Edit => (s) => {
  const { from, to } = blockOf(s.doc, text);
  return s.tr.delete(from, to);
};
const appendParagraph = (text: string): Edit => (s) => s.tr.insert(s.doc.content.size, nodes.paragraph.create(null, documentSchema.text(text)));

function edited(source: string, ...edits: Edit[]): { state: EditorState; text: string } {
  let state = createEditorState(parseMarkdown(source));
  for (const edit of edits) state = state.apply(edit(state));
  return { state, text: serializeMarkdown(state.doc) };
}

const CRLF_FILE = [
  "\uFEFF青帆笔记",
  "========",
  "",
  "第一段的第一行，",
  "第一段的第二行。",
  "",
  "- 甲",
  "- 乙",
  "",
  "参考[官网][site]和[文档][docs]。",
  "这一行是软换行。",
  "",
  "[site]: https://example.com",
  "[docs]: https://example.com/docs",
  "",
].join("\r\n");

describe("a save after an edit", () => {
  test.each<[string, string, Edit[], string]>([
    [
      "typing in one paragraph of a CRLF file with a byte order mark changes only that paragraph's lines",
      CRLF_FILE,
      [typeAfter("这一行是软换行", "！")],
      CRLF_FILE.replace("参考[官网][site]和[文档][docs]。\r\n这一行是软换行。", "参考[官网][site]和[文档][docs]。 这一行是软换行！。"),
    ],
    ["typing in a heading keeps the blank lines around it", "a\n\n\n# 标题\n\n\nb\n", [typeAfter("标题", "二")], "a\n\n\n# 标题二\n\n\nb\n"],
    ["a paragraph right before a list stays right before it", "说明：\n- 甲\n- 乙\n", [typeAfter("说明", "一")], "说明一：\n- 甲\n- 乙\n"],
    ["a paragraph right after a heading stays right after it", "# 标题\n正文\n", [typeAfter("正文", "甲")], "# 标题\n正文甲\n"],
    ["an edited list keeps its marker and its tight items", "前\n\n- 甲\n- 乙\n\n后", [typeAfter("乙", "丙")], "前\n\n- 甲\n- 乙丙\n\n后"],
    ["the final line break stays when the last block is edited", "a\n\nb\n", [typeAfter("b", "c")], "a\n\nbc\n"],
    ["a block appended at the end goes before the final line break", "a\n", [appendParagraph("新")], "a\n\n新\n"],
    ["a deleted block takes its separator along", "a\n\n\nb\n\nc\n", [deleteBlock("b")], "a\n\n\nc\n"],
    ["lists that come together after a deletion stay apart", "- a\n\n段落\n\n- b\n", [deleteBlock("段落")], "- a\n\n* b\n"],
    ["a code fence left open at the end is closed when a block follows it", "a\n\n```js\nlet x;", [appendParagraph("后")], "a\n\n```js\nlet x;\n```\n\n后"],
    ["an indented block after a list that gains a block before it", "- a\n\n段落\n\n    code\n", [deleteBlock("段落")], "- a\n\n```\ncode\n```\n"],
    ["a paragraph that becomes two keeps the text after it", "一二\n三四\n\n后\n", [(s) => s.tr.split(after(s.doc, "一二"))], "一二\n\n&#32;三四\n\n后\n"],
  ])("%s", (_name, source, edits, expected) => {
    expect(JSON.stringify(edited(source, ...edits).text)).toBe(JSON.stringify(expected));
  });

  test("undo brings back the file as it was", () => {
    const { state } = edited(CRLF_FILE, typeAfter("第一段的第二行", "字"));
    let undone = state;
    undo(state, (tr) => {
      undone = state.apply(tr);
    });
    expect(serializeMarkdown(undone.doc)).toBe(CRLF_FILE);
  });

  test("editing a table cell rewrites the table alone", () => {
    const source = "前文\n\n|名称|数量|\n|:-|-:|\n|甲|1|\n\n后文\n";
    expect(edited(source, typeAfter("甲", "乙")).text).toBe("前文\n\n| 名称 | 数量 |\n| :--- | ---: |\n| 甲乙 | 1 |\n\n后文\n");
  });
});

describe("footnotes through an edit", () => {
  test("typing next to a reference keeps its definition", () => {
    const source = "Text[^note].\n\n[^note]: This is the note text.";
    expect(edited(source, typeAfter("Text", "字")).text).toBe("Text字[^note].\n\n[^note]: This is the note text.");
    const numbered = "正文[^1]\n\n[^1]: 脚注内容。\n";
    expect(edited(numbered, typeAfter("正文", "一")).text).toBe("正文一[^1]\n\n[^1]: 脚注内容。\n");
  });

  test("a new reference renumbers; definitions that keep their number stay as written", () => {
    const source = "甲[^1]和乙[^2]。\n\n[^1]: 第一条，*强调*。\n[^2]: 第二条。\n";
    const insert: Edit = (s) => s.tr.insert(after(s.doc, "和乙") + 1, nodes.footnote_ref.create({ id: "9" }));
    const { text } = edited(source, insert);
    expect(text).toBe("甲[^1]和乙[^2][^3]。\n\n[^1]: 第一条，*强调*。\n[^2]: 第二条。\n\n[^3]:\n");
  });
});

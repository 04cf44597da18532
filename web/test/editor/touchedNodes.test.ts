import { describe, expect, test } from "vitest";
import type { Node } from "prosemirror-model";
import type { EditorState, Transaction } from "prosemirror-state";
import { createEditorState, documentSchema, parseMarkdown, serializeMarkdown } from "../../editor";
import { touchesNodes } from "../../editor/touchedNodes";

const TEXT = "前文\n\n| 甲 | 乙 |\n| --- | --- |\n| 一 | 二 |\n\n后文\n";
const isTablePart = (node: Node) => node.type.spec.tableRole !== undefined;

/** Position of the first node of a type. */
function nodePos(state: EditorState, type: string, skip = 0): number {
  let found = -1;
  state.doc.descendants((node, pos) => {
    if (found < 0 && node.type.name === type && skip-- === 0) found = pos;
    return found < 0;
  });
  return found;
}
const textEnd = (state: EditorState, text: string) => {
  let found = -1;
  state.doc.descendants((node, pos) => {
    if (found < 0 && node.isText && node.text === text) found = pos + text.length;
    return found < 0;
  });
  return found;
};

describe("transactions that touch table parts", () => {
  // [case, edit, touches]
  const cases: [string, (s: EditorState) => Transaction, boolean][] = [
    ["typing before the table", (s) => s.tr.insertText("字", textEnd(s, "前文")), false],
    ["typing in a cell", (s) => s.tr.insertText("字", textEnd(s, "二")), false],
    ["a mark in a cell", (s) => s.tr.addMark(textEnd(s, "二") - 1, textEnd(s, "二"), documentSchema.marks.strong.create()), false],
    ["a cell taken out", (s) => { const at = nodePos(s, "table_cell", 1); return s.tr.delete(at, at + s.doc.nodeAt(at)!.nodeSize); }, true],
    ["a cell's attributes", (s) => s.tr.setNodeAttribute(nodePos(s, "table_cell"), "colspan", 2), true],
    ["the table deleted with its neighbours", (s) => s.tr.delete(1, s.doc.content.size - 3), true],
    ["a table pasted", (s) => s.tr.replaceWith(textEnd(s, "后文"), textEnd(s, "后文"), s.doc.child(1)), true],
  ];
  test.each(cases)("%s", (_name, edit, touches) => {
    const state = createEditorState(parseMarkdown(TEXT));
    expect(touchesNodes(edit(state), isTablePart)).toBe(touches);
  });

  test("a row left a cell short is still repaired", () => {
    const state = createEditorState(parseMarkdown(TEXT));
    const at = nodePos(state, "table_cell", 1);
    const next = state.apply(state.tr.delete(at, at + state.doc.nodeAt(at)!.nodeSize));
    const row = next.doc.child(1).child(1);
    expect(row.childCount).toBe(2);
    expect(serializeMarkdown(next.doc)).toContain("| 一 |");
  });
});

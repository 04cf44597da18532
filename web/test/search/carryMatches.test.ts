import { describe, expect, test } from "vitest";
import { undo } from "prosemirror-history";
import { liftListItem, wrapInList } from "prosemirror-schema-list";
import { TextSelection, type EditorState, type Transaction } from "prosemirror-state";
import { createEditorState, documentSchema, parseMarkdown } from "../../editor";
import { changedTextSpan } from "../../search/carryMatches";
import { findInDoc, type FindOptions } from "../../search/finder";
import { searchHighlightKey, type DrawnWindow, type HighlightInput } from "../../search/searchHighlight";

const plain: FindOptions = { fuzzy: false, caseSensitive: false, regex: false };
const set = (state: EditorState, input: HighlightInput) =>
  state.apply(state.tr.setMeta(searchHighlightKey, input).setMeta("addToHistory", false));

/** The drawn marks as text: position, matched text and whether it is the active one. */
const marks = (state: EditorState) =>
  searchHighlightKey
    .getState(state)!
    .decorations.find()
    .map((d) => {
      const active = (d as unknown as { type: { attrs: { class: string } } }).type.attrs.class.includes("active");
      return `${d.from}:${state.doc.textBetween(d.from, d.to)}${active ? "*" : ""}`;
    });

/** Position just after the first occurrence of `text` in the document (after `skip` earlier ones). */
function after(state: EditorState, text: string, skip = 0): number {
  let found = -1;
  let seen = 0;
  state.doc.descendants((node, pos) => {
    if (found >= 0 || !node.isText) return found < 0;
    for (let at = node.text!.indexOf(text); at >= 0; at = node.text!.indexOf(text, at + 1)) {
      if (seen++ === skip) {
        found = pos + at + text.length;
        break;
      }
    }
    return false;
  });
  if (found < 0) throw new Error(`"${text}" is not in the document`);
  return found;
}
const before = (state: EditorState, text: string, skip = 0) => after(state, text, skip) - text.length;

const TEXT = [
  "# A cat title",
  "one cat here and a dog",
  "two **cat** words cat again",
  "- list cat\n- list dog",
  "three cat",
  "four dog cat",
].join("\n\n");

type Edit = (state: EditorState) => Transaction;
const { strong } = documentSchema.marks;

// [case, query, options, edit]
const cases: [string, string, FindOptions, Edit][] = [
  ["typing inside a match", "cat", plain, (s) => s.tr.insertText("x", before(s, "cat", 1) + 1)],
  ["typing just before a match", "cat", plain, (s) => s.tr.insertText("x", before(s, "cat", 1))],
  ["typing just after a match", "cat", plain, (s) => s.tr.insertText("x", after(s, "cat", 1))],
  ["typing that makes a match", "cat", plain, (s) => s.tr.insertText("t", after(s, "one ca", 0) - 1).insertText("ca", after(s, "dog"))],
  ["deleting a match", "cat", plain, (s) => s.tr.delete(before(s, "cat", 1), after(s, "cat", 1))],
  ["deleting across two paragraphs", "cat", plain, (s) => s.tr.delete(before(s, "here"), after(s, "two"))],
  ["deleting across the active match's paragraph", "cat", plain, (s) => s.tr.delete(before(s, "one"), after(s, "again"))],
  ["splitting a match's paragraph", "cat", plain, (s) => s.tr.split(before(s, "cat", 1) + 1)],
  ["splitting the paragraph before a match", "cat", plain, (s) => s.tr.split(before(s, "here"))],
  ["a mark over part of a matched text", "cat", plain, (s) => s.tr.addMark(before(s, "cat", 3), after(s, "cat", 3), strong.create())],
  ["a mark taken off", "cat", plain, (s) => s.tr.removeMark(0, s.doc.content.size, strong)],
  ["a paragraph with matches before the active one", "cat", plain, (s) => s.tr.insert(0, documentSchema.nodes.paragraph.create(null, documentSchema.text("cat cat")))],
  ["a paragraph inserted between blocks", "cat", plain, (s) => s.tr.insert(after(s, "here and a dog") + 1, documentSchema.nodes.paragraph.create(null, documentSchema.text("new cat")))],
  ["the heading's level changed", "cat", plain, (s) => s.tr.setNodeAttribute(0, "level", 2)],
  ["replacing the whole text", "cat", plain, (s) => s.tr.insertText("cat", 1, s.doc.content.size - 1)],
  ["case folded", "CAT", plain, (s) => s.tr.insertText("Cat ", before(s, "three"))],
  ["a regular expression", "c.t", { ...plain, regex: true }, (s) => s.tr.insertText("cut ", before(s, "four"))],
  ["a fuzzy query", "cg", { ...plain, fuzzy: true }, (s) => s.tr.insertText("c g", after(s, "three"))],
  ["typing next to a word that does not match yet", "catx", plain, (s) => s.tr.insertText("x", after(s, "cat", 4))],
];

describe("find marks carried through an edit", () => {
  const windows: [string, (size: number) => DrawnWindow][] = [
    ["the whole document drawn", (size) => [0, size]],
    ["a window in the middle", () => [40, 70]],
  ];
  for (const [windowName, window] of windows) {
    test.each(cases)(`%s, ${windowName}: equal to a fresh search`, (_name, query, opts, edit) => {
      for (const activeIndex of [0, 2, 4]) {
        let state = createEditorState(parseMarkdown(TEXT));
        state = set(state, { query, opts, activeIndex, drawn: window(state.doc.content.size) });
        const edited = state.apply(edit(state));
        const carried = searchHighlightKey.getState(edited)!;
        expect(carried.matches).toEqual(findInDoc(edited.doc, query, opts));
        // The active mark keeps its number through the edit.
        const activeBefore = searchHighlightKey.getState(state)!.activeIndex;
        const fresh = set(createEditorState(edited.doc), { query, opts, activeIndex: activeBefore, drawn: carried.drawn });
        expect(searchHighlightKey.getState(fresh)!.activeIndex).toBe(carried.activeIndex);
        expect(marks(edited)).toEqual(marks(fresh));
        // Undoing the edit comes back to the first search.
        const undone = undoOnce(edited);
        if (undone) expect(searchHighlightKey.getState(undone)!.matches).toEqual(findInDoc(undone.doc, query, opts));
      }
    });
  }

  test("wrapping in a list and lifting out of one move the matches inside", () => {
    const { bullet_list, list_item } = documentSchema.nodes;
    // [command, text the cursor is in]
    const commands = [
      [wrapInList(bullet_list), "three"],
      [liftListItem(list_item), "list cat"],
    ] as const;
    for (const [command, text] of commands) {
      let state = createEditorState(parseMarkdown(TEXT));
      state = set(state, { query: "cat", opts: plain, activeIndex: 3, drawn: [0, state.doc.content.size] });
      state = state.apply(state.tr.setSelection(TextSelection.create(state.doc, after(state, text))));
      let next: EditorState | null = null;
      expect(command(state, (tr) => (next = state.apply(tr)))).toBe(true);
      expect(searchHighlightKey.getState(next!)!.matches).toEqual(findInDoc(next!.doc, "cat", plain));
    }
  });

  test("an edit touches only its own text block", () => {
    const state = createEditorState(parseMarkdown(TEXT));
    const at = after(state, "three");
    const span = changedTextSpan(state.tr.insertText("x", at))!;
    const $at = state.doc.resolve(at);
    expect([span.from, span.to]).toEqual([$at.start(), $at.end() + 1]);
  });
});

function undoOnce(state: EditorState): EditorState | null {
  let undone: EditorState | null = null;
  undo(state, (tr) => (undone = state.apply(tr)));
  return undone;
}

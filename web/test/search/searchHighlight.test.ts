import { describe, expect, test } from "vitest";
import { undo } from "prosemirror-history";
import type { EditorState } from "prosemirror-state";
import { createEditorState, parseMarkdown } from "../../editor";
import type { FindOptions } from "../../search/finder";
import { carryHighlight, searchHighlightKey, type HighlightInput } from "../../search/searchHighlight";

const opts: FindOptions = { fuzzy: false, caseSensitive: false, regex: false };
const set = (state: EditorState, input: HighlightInput) =>
  state.apply(state.tr.setMeta(searchHighlightKey, input).setMeta("addToHistory", false));
const marks = (state: EditorState) =>
  searchHighlightKey
    .getState(state)!
    .decorations.find()
    .map((d) => `${state.doc.textBetween(d.from, d.to)}:${(d as unknown as { type: { attrs: { class: string } } }).type.attrs.class}`);

describe("the searchHighlight plugin", () => {
  test("draws every match, the active one apart, and nothing for an empty query", () => {
    let state = createEditorState(parseMarkdown("one cat\n\ntwo cat\n"));
    state = set(state, { query: "cat", opts, activeIndex: 0, drawn: [0, state.doc.content.size] });
    expect(marks(state)).toEqual(["cat:search-match search-match-active", "cat:search-match"]);
    state = set(state, { activeIndex: 1 });
    expect(marks(state)).toEqual(["cat:search-match", "cat:search-match search-match-active"]);
    expect(set(state, { query: "" }).doc.eq(state.doc)).toBe(true);
    expect(marks(set(state, { query: "" }))).toEqual([]);
  });

  test("draws only the matches in the drawn window, and the active one wherever it is", () => {
    let state = createEditorState(parseMarkdown(Array.from({ length: 50 }, (_, i) => `cat ${i}`).join("\n\n")));
    const doc = state.doc;
    state = set(state, { query: "cat", opts, activeIndex: 40, drawn: [0, 30] });
    expect(searchHighlightKey.getState(state)!.matches).toHaveLength(50);
    const drawn = searchHighlightKey.getState(state)!.decorations.find();
    expect(drawn.map((d) => doc.resolve(d.from).parent.textContent)).toEqual(["cat 0", "cat 1", "cat 2", "cat 3", "cat 4", "cat 40"]);
    state = set(state, { drawn: [doc.content.size - 10, doc.content.size] });
    expect(marks(state)).toEqual(["cat:search-match search-match-active", "cat:search-match"]);
  });

  test("finds again only when the query, the options or the document change", () => {
    let state = set(createEditorState(parseMarkdown("cat\n")), { query: "cat", opts, activeIndex: 0 });
    const first = searchHighlightKey.getState(state)!.matches;
    state = state.apply(state.tr.setSelection(state.selection));
    expect(searchHighlightKey.getState(state)!.matches).toBe(first);
    state = set(state, { opts: { ...opts } });
    expect(searchHighlightKey.getState(state)!.matches).not.toBe(first);
    state = state.apply(state.tr.insertText(" cat", 4));
    expect(searchHighlightKey.getState(state)!.matches[0].ranges).toHaveLength(2);
  });

  test("a freshly loaded document keeps the query", () => {
    const old = set(createEditorState(parseMarkdown("x\n")), { query: "y", opts, activeIndex: 0 });
    const fresh = carryHighlight(old, createEditorState(parseMarkdown("y y\n")));
    expect(searchHighlightKey.getState(fresh)!.matches).toHaveLength(1);
    expect(undo(fresh)).toBe(false);
  });
});

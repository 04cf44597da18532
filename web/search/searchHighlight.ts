// The find panel's marks in an editor: every match drawn as a decoration, the active one apart.
// Matches are found again only when the query, the options or the document change; moving the
// active match swaps two decorations.
import { Plugin, PluginKey, type EditorState, type Transaction } from "prosemirror-state";
import { Decoration, DecorationSet } from "prosemirror-view";
import type { DocMatch } from "../app/stores/searchStore";
import { findInDoc, type FindOptions } from "./finder";

export interface HighlightState {
  query: string;
  opts: FindOptions;
  matches: DocMatch[];
  activeIndex: number;
  decorations: DecorationSet;
}

export type HighlightInput = Partial<Pick<HighlightState, "query" | "opts" | "activeIndex">>;

export const searchHighlightKey = new PluginKey<HighlightState>("searchHighlight");

const NO_OPTIONS: FindOptions = { fuzzy: false, caseSensitive: false, regex: false };

function decoration(match: DocMatch, index: number, active: boolean): Decoration {
  return Decoration.inline(
    match.from,
    match.to,
    { class: active ? "search-match search-match-active" : "search-match" },
    { index, active },
  );
}

function drawAll(state: EditorState, matches: DocMatch[], activeIndex: number): DecorationSet {
  return DecorationSet.create(
    state.doc,
    matches.map((m, i) => decoration(m, i, i === activeIndex)),
  );
}

function moveActive(set: DecorationSet, state: EditorState, matches: DocMatch[], from: number, to: number): DecorationSet {
  let next = set;
  for (const [index, active] of [
    [from, false],
    [to, true],
  ] as const) {
    const match = matches[index];
    if (!match) continue;
    next = next.remove(next.find(match.from, match.to, (spec) => spec.index === index));
    next = next.add(state.doc, [decoration(match, index, active)]);
  }
  return next;
}

export function searchHighlight(): Plugin<HighlightState> {
  return new Plugin<HighlightState>({
    key: searchHighlightKey,
    state: {
      init: () => ({ query: "", opts: NO_OPTIONS, matches: [], activeIndex: -1, decorations: DecorationSet.empty }),
      apply(tr: Transaction, value: HighlightState, _old: EditorState, state: EditorState): HighlightState {
        const input = tr.getMeta(searchHighlightKey) as HighlightInput | undefined;
        if (!input && !tr.docChanged) return value;
        const query = input?.query ?? value.query;
        const opts = input?.opts ?? value.opts;
        const wanted = input?.activeIndex ?? value.activeIndex;
        if (query !== value.query || opts !== value.opts || tr.docChanged) {
          const matches = findInDoc(state.doc, query, opts);
          const activeIndex = matches.length ? Math.min(Math.max(wanted, 0), matches.length - 1) : -1;
          return { query, opts, matches, activeIndex, decorations: drawAll(state, matches, activeIndex) };
        }
        const activeIndex = value.matches.length ? Math.min(Math.max(wanted, 0), value.matches.length - 1) : -1;
        if (activeIndex === value.activeIndex) return value;
        const decorations = moveActive(value.decorations, state, value.matches, value.activeIndex, activeIndex);
        return { ...value, activeIndex, decorations };
      },
    },
    props: {
      decorations: (state) => searchHighlightKey.getState(state)?.decorations,
    },
  });
}

/** The highlight inputs of `from`, carried into a freshly loaded state. */
export function carryHighlight(from: EditorState, to: EditorState): EditorState {
  const previous = searchHighlightKey.getState(from);
  if (!previous || previous.query === "") return to;
  const input: HighlightInput = { query: previous.query, opts: previous.opts, activeIndex: 0 };
  return to.apply(to.tr.setMeta(searchHighlightKey, input).setMeta("addToHistory", false));
}

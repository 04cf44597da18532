// The find panel's marks in an editor. Matches are found again only when the query, the options or
// the document change. Only the matches in and around the visible part of the document are drawn:
// redrawing thousands of paragraphs of a long document for one keystroke would take WebKit seconds,
// so the drawn window follows the scrolling instead, and moving the active match swaps two marks.
import { Plugin, PluginKey, type EditorState, type Transaction } from "prosemirror-state";
import { Decoration, DecorationSet, type EditorView } from "prosemirror-view";
import type { DocMatch } from "../app/stores/searchStore";
import { carryMatches, firstMatchAt } from "./carryMatches";
import { findInDoc, type FindOptions } from "./finder";

/** Document positions between which matches are drawn. */
export type DrawnWindow = readonly [number, number];

export interface HighlightState {
  query: string;
  opts: FindOptions;
  matches: DocMatch[];
  activeIndex: number;
  drawn: DrawnWindow;
  decorations: DecorationSet;
}

export type HighlightInput = Partial<Pick<HighlightState, "query" | "opts" | "activeIndex" | "drawn">>;

export const searchHighlightKey = new PluginKey<HighlightState>("searchHighlight");

const NO_OPTIONS: FindOptions = { fuzzy: false, caseSensitive: false, regex: false };

// Every mark has a spec of its own: a redrawn mark is told apart from one kept, equal marks still
// compare equal.
function decoration(match: DocMatch, active: boolean): Decoration {
  const attrs = { class: active ? "search-match search-match-active" : "search-match" };
  return Decoration.inline(match.from, match.to, attrs, { searchMatch: true });
}

const isDrawn = (match: DocMatch, [from, to]: DrawnWindow) => match.to >= from && match.from <= to;

/** The marks of the matches from index `start` to `end` (exclusive) that fall in the window, the active one always. */
function marksOf(matches: DocMatch[], start: number, end: number, activeIndex: number, drawn: DrawnWindow): Decoration[] {
  const decos: Decoration[] = [];
  for (let i = Math.max(start, firstMatchAt(matches, drawn[0], "to")); i < end && matches[i].from <= drawn[1]; i++) {
    decos.push(decoration(matches[i], i === activeIndex));
  }
  const active = matches[activeIndex];
  if (active && activeIndex >= start && activeIndex < end && !isDrawn(active, drawn)) decos.push(decoration(active, true));
  return decos;
}

function draw(state: EditorState, matches: DocMatch[], activeIndex: number, drawn: DrawnWindow): DecorationSet {
  return DecorationSet.create(state.doc, marksOf(matches, 0, matches.length, activeIndex, drawn));
}

/** The set with the mark of one match made again: active, plain, or gone when outside the window. */
function restyle(state: EditorState, decorations: DecorationSet, match: DocMatch, active: boolean, drawn: DrawnWindow): DecorationSet {
  const old = decorations.find(match.from, match.to, (spec) => spec.searchMatch).filter((d) => d.from === match.from && d.to === match.to);
  const mark = active || isDrawn(match, drawn) ? [decoration(match, active)] : [];
  return decorations.remove(old).add(state.doc, mark);
}

/** The drawn marks with only the active one changed: the rest of the set is kept as it is. */
function moveActive(state: EditorState, value: HighlightState, next: number): DecorationSet {
  const { decorations, matches, activeIndex: previous, drawn } = value;
  const left = matches[previous] ? restyle(state, decorations, matches[previous], false, drawn) : decorations;
  return matches[next] ? restyle(state, left, matches[next], true, drawn) : left;
}

const clamp = (index: number, count: number) => (count ? Math.min(Math.max(index, 0), count - 1) : -1);

const mapWindow = ([from, to]: DrawnWindow, tr: Transaction): DrawnWindow => [tr.mapping.map(from, -1), tr.mapping.map(to)];

/**
 * The state after an edit with the query unchanged: matches outside the edited text blocks and their
 * marks only move; the blocks are searched again. Null when the whole document is to be searched again.
 */
function carry(
  tr: Transaction,
  value: HighlightState,
  state: EditorState,
  input: HighlightInput | undefined,
  drawn: DrawnWindow,
): HighlightState | null {
  const carried = carryMatches(value.matches, tr, value.query, value.opts);
  if (!carried) return null;
  const { span } = carried;
  const matches = carried.matches.length || value.matches.length ? carried.matches : value.matches;
  const activeIndex = clamp(input?.activeIndex ?? value.activeIndex, matches.length);
  if (input?.drawn) return { ...value, matches, activeIndex, drawn, decorations: draw(state, matches, activeIndex, drawn) };
  let decorations = value.decorations.map(tr.mapping, state.doc);
  if (span.from <= span.to) {
    const first = firstMatchAt(matches, span.from, "to");
    let end = first;
    while (end < matches.length && matches[end].from <= span.to) end++;
    decorations = decorations.remove(decorations.find(span.from, span.to)).add(state.doc, marksOf(matches, first, end, activeIndex, drawn));
  }
  // The active mark stays on the match of the same number, which an edit before it may have changed.
  const wasActive = value.matches[value.activeIndex];
  const moved = wasActive ? tr.mapping.mapResult(wasActive.from, 1) : null;
  const active = matches[activeIndex];
  if (!moved || moved.deleted || moved.pos !== active?.from) {
    const old = moved && !moved.deleted ? matches[firstMatchAt(matches, moved.pos, "to")] : undefined;
    if (old && old.from === moved!.pos) decorations = restyle(state, decorations, old, false, drawn);
    if (active) decorations = restyle(state, decorations, active, true, drawn);
  }
  return { ...value, matches, activeIndex, drawn, decorations };
}

function apply(tr: Transaction, value: HighlightState, state: EditorState): HighlightState {
  const input = tr.getMeta(searchHighlightKey) as HighlightInput | undefined;
  if (!input && !tr.docChanged) return value;
  const query = input?.query ?? value.query;
  const opts = input?.opts ?? value.opts;
  const sameSearch = query === value.query && opts === value.opts;
  const drawn: DrawnWindow = input?.drawn ?? (tr.docChanged ? mapWindow(value.drawn, tr) : value.drawn);
  if (tr.docChanged && sameSearch) {
    // Nothing to find: the window only follows the text.
    if (query === "") return { ...value, drawn };
    const carried = carry(tr, value, state, input, drawn);
    if (carried) return carried;
  }
  const found = !sameSearch || tr.docChanged;
  const matches = found ? findInDoc(state.doc, query, opts) : value.matches;
  const activeIndex = clamp(input?.activeIndex ?? value.activeIndex, matches.length);
  if (!found && activeIndex === value.activeIndex && drawn === value.drawn) return value;
  const decorations =
    !found && drawn === value.drawn ? moveActive(state, value, activeIndex) : draw(state, matches, activeIndex, drawn);
  return { query, opts, matches, activeIndex, drawn, decorations };
}

/**
 * Dispatches a transaction that changes the marks and nothing else. An update that does not scroll
 * has ProseMirror keep the view on the same text, measuring the page before and after it, unless
 * the engine anchors scrolling itself (overflow-anchor), which WebKit does not. Marks change no
 * height, so the view is told the engine anchors: in a long document the two measurements are
 * each a layout of the whole page.
 */
export function dispatchMarks(view: EditorView, tr: Transaction): void {
  const style = view.dom.style as Omit<CSSStyleDeclaration, "overflowAnchor"> & { overflowAnchor?: string };
  if (style.overflowAnchor != null) return view.dispatch(tr);
  style.overflowAnchor = "auto";
  try {
    view.dispatch(tr);
  } finally {
    delete style.overflowAnchor;
  }
}

/** The window worth drawing for what the view shows now: the visible part and a screen either side. */
function wantedWindow(view: EditorView): DrawnWindow | null {
  const box = view.dom.getBoundingClientRect();
  const top = Math.max(box.top, 0);
  const bottom = Math.min(box.bottom, window.innerHeight);
  if (bottom <= top) return null;
  const left = box.left + Math.min(box.width / 2, 40);
  const from = view.posAtCoords({ left, top: top + 1 })?.pos ?? 0;
  const to = view.posAtCoords({ left, top: bottom - 1 })?.pos ?? view.state.doc.content.size;
  const span = Math.max(to - from, 2000);
  return [Math.max(from - span, 0), Math.min(to + span, view.state.doc.content.size)];
}

/**
 * Moves the drawn window once the visible part is no longer inside it. Checked a task after a
 * change or a scroll, not at the next frame: a window that draws no frames (hidden, or a display
 * without a GPU) still gets its marks.
 */
class WindowFollower {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private readonly onScroll = (e: Event) => {
    if (e.target instanceof globalThis.Node && e.target.contains(this.view.dom)) this.schedule();
  };
  constructor(private readonly view: EditorView) {
    document.addEventListener("scroll", this.onScroll, true);
    window.addEventListener("resize", this.onScroll);
    this.schedule();
  }
  update(view: EditorView, previous: EditorState) {
    const now = searchHighlightKey.getState(view.state);
    if (now && now !== searchHighlightKey.getState(previous) && now.matches.length) this.schedule();
  }
  private schedule() {
    this.timer ??= setTimeout(() => this.follow(), 0);
  }
  private follow() {
    this.timer = null;
    const state = searchHighlightKey.getState(this.view.state);
    if (!state || !state.matches.length) return;
    const wanted = wantedWindow(this.view);
    if (!wanted) return;
    const [from, to] = state.drawn;
    // Scrolled within the margin: nothing to draw.
    const visibleFrom = wanted[0] + (wanted[1] - wanted[0]) / 3;
    const visibleTo = wanted[1] - (wanted[1] - wanted[0]) / 3;
    if (from <= visibleFrom && to >= visibleTo && to > from) return;
    dispatchMarks(this.view, this.view.state.tr.setMeta(searchHighlightKey, { drawn: wanted }).setMeta("addToHistory", false));
  }
  destroy() {
    if (this.timer) clearTimeout(this.timer);
    document.removeEventListener("scroll", this.onScroll, true);
    window.removeEventListener("resize", this.onScroll);
  }
}

export function searchHighlight(): Plugin<HighlightState> {
  return new Plugin<HighlightState>({
    key: searchHighlightKey,
    state: {
      init: () => ({
        query: "",
        opts: NO_OPTIONS,
        matches: [],
        activeIndex: -1,
        drawn: [0, 0],
        decorations: DecorationSet.empty,
      }),
      apply: (tr, value, _old, state) => apply(tr, value, state),
    },
    view: (view) => new WindowFollower(view),
    props: {
      decorations: (state) => searchHighlightKey.getState(state)?.decorations,
    },
  });
}

/** The highlight inputs of `from`, carried into a freshly loaded state. */
export function carryHighlight(from: EditorState, to: EditorState): EditorState {
  const previous = searchHighlightKey.getState(from);
  // A reconfigured state keeps the plugin's own state.
  if (!previous || previous.query === "" || searchHighlightKey.getState(to)?.query === previous.query) return to;
  const input: HighlightInput = { query: previous.query, opts: previous.opts, activeIndex: 0 };
  return to.apply(to.tr.setMeta(searchHighlightKey, input).setMeta("addToHistory", false));
}

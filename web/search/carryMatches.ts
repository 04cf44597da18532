// Matches carried through an edit: the text blocks the edit touched are searched again, every other
// match only moves. Typing with a query active then costs the edited paragraph, not the document.
import type { Node } from "prosemirror-model";
import type { Transaction } from "prosemirror-state";
import {
  AddMarkStep,
  AddNodeMarkStep,
  AttrStep,
  DocAttrStep,
  RemoveMarkStep,
  RemoveNodeMarkStep,
  ReplaceAroundStep,
  ReplaceStep,
} from "prosemirror-transform";
import type { DocMatch } from "../app/stores/searchStore";
import { findInRange, type FindOptions } from "./finder";

/** Document positions, in the transaction's resulting document. */
export interface Span {
  from: number;
  to: number;
}

// Steps that leave every text node and position as it was.
const keepsText = (step: unknown) =>
  step instanceof AttrStep || step instanceof DocAttrStep || step instanceof AddNodeMarkStep || step instanceof RemoveNodeMarkStep;

/**
 * The part of the resulting document whose text nodes may differ from before, widened to whole text
 * blocks; null for a step of a kind not known here.
 */
export function changedTextSpan(tr: Transaction): Span | null {
  let from = Infinity;
  let to = -Infinity;
  const take = (start: number, end: number, step: number) => {
    const rest = tr.mapping.slice(step + 1);
    from = Math.min(from, rest.map(start, -1));
    to = Math.max(to, rest.map(end, 1));
  };
  for (const [i, step] of tr.steps.entries()) {
    if (keepsText(step)) continue;
    // Marks split and join text nodes without moving anything.
    if (step instanceof AddMarkStep || step instanceof RemoveMarkStep) take(step.from, step.to, i);
    else if (step instanceof ReplaceStep || step instanceof ReplaceAroundStep)
      tr.mapping.maps[i].forEach((_a, _b, start, end) => take(start, end, i));
    else return null;
  }
  if (from > to) return { from: 0, to: -1 };
  const { doc } = tr;
  const $from = doc.resolve(from);
  const $to = doc.resolve(to);
  return { from: $from.parent.inlineContent ? $from.start() : from, to: $to.parent.inlineContent ? $to.end() : to };
}

// Above this share of the document searched again, one search of the whole is cheaper.
const WHOLE_SEARCH_SHARE = 0.5;

/** Index of the first match whose `edge` is at or after `pos` (matches are in document order). */
export function firstMatchAt(matches: DocMatch[], pos: number, edge: "from" | "to"): number {
  let lo = 0;
  let hi = matches.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (matches[mid][edge] < pos) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/**
 * The matches of `tr.doc`, given those of the document before it; null when searching the whole
 * document again is the better way. `span` is the part searched again. Every change lies in it, so
 * matches before it keep their place and those after it move by the change in length.
 */
export function carryMatches(
  matches: DocMatch[],
  tr: Transaction,
  query: string,
  opts: FindOptions,
): { matches: DocMatch[]; span: Span } | null {
  const span = changedTextSpan(tr);
  const doc: Node = tr.doc;
  if (!span || span.to - span.from > doc.content.size * WHOLE_SEARCH_SHARE) return null;
  if (span.from > span.to) return { matches, span };
  const shift = doc.content.size - tr.before.content.size;
  const kept = matches.slice(0, firstMatchAt(matches, span.from, "from"));
  const found = findInRange(doc, span.from, span.to, query, opts);
  const moved = matches.slice(firstMatchAt(matches, span.to - shift + 1, "from"));
  const after = shift ? moved.map((m) => ({ ...m, from: m.from + shift, to: m.to + shift })) : moved;
  return { matches: kept.concat(found, after), span };
}

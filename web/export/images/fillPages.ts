// Filling fixed-size cards with blocks: whole blocks while they fit, a paragraph cut between two
// characters where the room ends, a heading never left as the last block of a card.
import { blockKind, type BlockKind } from "./blocks";

export interface BlockSize {
  /** Height including the top margin, without the bottom margin. */
  net: number;
  /** The bottom margin: the gap before the block that follows. */
  margin: number;
}

export interface BlockMeasurer {
  measure(block: string): BlockSize;
  /** The paragraph's longest opening part that fits `room`, and the rest (either may be empty). */
  split(block: string, room: number): { head: string; tail: string };
}

export interface FilledPages {
  pages: string[][];
  /** True when content was left out because the page limit was reached. */
  limited: boolean;
}

export const PAGE_LIMIT = 15;
// Measured heights are fractional; a block this much taller than its room still fits.
const SLACK = 2;
// Below this room a paragraph is moved to the next card rather than cut.
const MIN_SPLIT_ROOM = 30;
const MAX_SPLIT_DEPTH = 20;

interface Placed extends BlockSize {
  html: string;
  kind: BlockKind;
}

export function fillPages(blocks: string[], budget: number, measurer: BlockMeasurer, maxPages = PAGE_LIMIT): FilledPages {
  const pages: string[][] = [];
  let current: Placed[] = [];
  let used = 0;
  const full = () => pages.length >= maxPages;
  const gap = () => (current.length > 0 ? current[current.length - 1].margin : 0);
  const add = (block: Placed) => {
    used += gap() + block.net;
    current.push(block);
  };

  /** Ends the card; a heading at its end moves on to the next one with what it heads. */
  const closePage = () => {
    if (current.length === 0) return;
    const carried = current.length > 1 && current[current.length - 1].kind === "heading" ? current.pop()! : null;
    pages.push(current.map((b) => b.html));
    current = [];
    used = 0;
    if (carried && !full()) add(carried);
  };

  /** Places one block; false when it could not be placed because the limit was reached. */
  const place = (html: string, depth: number): boolean => {
    if (full() || depth > MAX_SPLIT_DEPTH) return false;
    const block: Placed = { html, kind: blockKind(html), ...measurer.measure(html) };
    const room = budget - used - gap();
    if (block.net <= room + SLACK) {
      add(block);
      return true;
    }
    if (block.kind === "paragraph" && room > MIN_SPLIT_ROOM) {
      const { head, tail } = measurer.split(html, room);
      // Nothing of it fits even an empty card (a picture alone): it goes there whole and is clipped.
      if (!head && current.length === 0) {
        add(block);
        return true;
      }
      if (head) current.push({ html: head, kind: "paragraph", net: room, margin: 0 });
      closePage();
      return !tail || place(tail, depth + 1);
    }
    closePage();
    if (full()) return false;
    if (current.length > 0 || (block.net > budget + SLACK && block.kind === "paragraph")) return place(html, depth + 1);
    // Fits an empty card, or is taller than any card and cannot be cut: it is clipped at the edge.
    add(block);
    return true;
  };

  let limited = false;
  for (const block of blocks) {
    if (!place(block, 0)) {
      limited = true;
      break;
    }
  }
  if (current.length > 0) {
    if (full()) limited = true;
    else pages.push(current.map((b) => b.html));
  }
  return { pages, limited };
}

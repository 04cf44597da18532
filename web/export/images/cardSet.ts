// What every card template gives the card renderer: its size and colours, the blocks to lay out,
// the stylesheet they are measured and drawn with, and the finished pages.

export const CARD_WIDTH = 540;

export function cardHeight(ratio: string): number {
  return ratio === "3:5" ? 900 : 720;
}

export interface CardSet {
  height: number;
  background: string;
  blocks: string[];
  /** Room for blocks on one card, in px. */
  budget: number;
  /** Cards of blocks at most (a cover counts apart). */
  maxPages: number;
  /** Font stacks whose served faces the cards need. */
  fontStacks: string[];
  /** The content stylesheet scoped to a selector. */
  contentStyles(scope: string): string;
  /** The page HTML of every card, in order, from the filled pages of blocks. */
  pages(filled: string[][]): string[];
}

export const escapeText = (text: string) => text.replace(/[&<>"]/g, (c) => `&#${c.charCodeAt(0)};`);

/** Images never outgrow a card: a picture taller than the room is scaled down to it. */
export function pictureRule(scope: string, budget: number): string {
  return `${scope} img{max-width:100%;max-height:${budget - 8}px;height:auto;width:auto;display:block;margin:0 auto}`;
}

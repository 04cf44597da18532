// The grouped card templates (xhs-mag, xhs-note): a cover card with the title, then content cards,
// each with a head ornament and a foot with the page number.
import type { StandardPalette } from "../render/theme";
import type { XhsCreamParams, XhsProParams } from "../settings/exportSettingsStore";
import { CARD_WIDTH, cardHeight, escapeText, pictureRule, type CardSet } from "./cardSet";
import { imagePage, wordHint, type WordStats } from "./imagePage";
import { CARD_PADDING } from "./measure";
import { cardFontStack } from "./pageFonts";

export interface GroupedParams {
  ratio: XhsProParams["ratio"];
  font: XhsProParams["font"];
  customFont: string;
  lineHeight: string;
  paraGap: string;
  indent: boolean;
  /** The cover's glyph (seal or bloom), possibly empty. */
  glyph: string;
  coverKicker: string;
  footerText: string;
  authorEnabled: boolean;
  authorName: string;
  showWordCount: boolean;
}

export function groupedParams(p: XhsProParams | XhsCreamParams): GroupedParams {
  return { ...p, glyph: "coverSeal" in p ? p.coverSeal : p.coverBloom };
}

export interface CoverText {
  title: string;
  kicker: string;
  meta: string;
  glyph: string;
}

/** What sets one grouped template apart from the other. */
export interface GroupedLook {
  /** Height of the head and of the foot. */
  chromeHeight: number;
  defaultGlyph: string;
  /** The family of the card's furniture; null keeps the content font. */
  cardFont: string | null;
  /** Styles of the card, its head, foot and cover. */
  cardStyles(p: StandardPalette, height: number): string;
  contentStyles(scope: string, p: StandardPalette, g: GroupedParams, fontStack: string): string;
  head: string;
  pageNumber(page: number, total: number): string;
  cover(text: CoverText, height: number): string;
}

/** The first first-level heading leaves the blocks and titles the cover. */
function takeTitle(blocks: string[], documentTitle: string): { title: string; rest: string[] } {
  const at = blocks.findIndex((b) => /^<h1[\s>]/i.test(b));
  if (at < 0) return { title: documentTitle, rest: blocks };
  const text = blocks[at].replace(/<[^>]*>/g, "").trim();
  const decoded = new DOMParser().parseFromString(text, "text/html").body.textContent ?? "";
  return { title: decoded || documentTitle, rest: [...blocks.slice(0, at), ...blocks.slice(at + 1)] };
}

export function groupedCards(
  look: GroupedLook,
  palette: StandardPalette,
  g: GroupedParams,
  blocks: string[],
  documentTitle: string,
  stats: WordStats | null,
): CardSet {
  const height = cardHeight(g.ratio);
  const budget = height - 2 * CARD_PADDING - 2 * look.chromeHeight;
  const fontStack = cardFontStack(g.font, g.customFont);
  const { title, rest } = takeTitle(blocks, documentTitle);
  const author = g.authorName.trim();
  const meta = [g.authorEnabled && author ? author : "", g.showWordCount && stats ? wordHint(stats) : ""].filter(Boolean).join(" · ");
  const content = (scope: string) => `${look.contentStyles(scope, palette, g, fontStack)}\n${pictureRule(scope, budget)}`;
  const frame = `html,body{margin:0;padding:0;width:${CARD_WIDTH}px;height:${height}px;overflow:hidden;background:${palette.paper}}
.card{box-sizing:border-box;width:${CARD_WIDTH}px;height:${height}px;padding:${CARD_PADDING}px;background:${palette.paper};color:${palette.ink1};font-family:${look.cardFont ?? fontStack};display:flex;flex-direction:column;overflow:hidden}
.card-head,.card-foot{flex:none;height:${look.chromeHeight}px;display:flex;align-items:center;gap:12px}
.card-body{flex:1;min-height:0;overflow:hidden;display:flex;flex-direction:column}
.card-body > *{flex-shrink:0}
.card-cover{flex:1;min-height:0;display:flex;flex-direction:column;align-items:center;text-align:center;overflow:hidden}
${look.cardStyles(palette, height)}`;
  const styles = [frame, content(".card-body")];
  const foot = (page: number, total: number) =>
    `<div class="card-foot"><span class="foot-text">${escapeText(g.footerText.trim())}</span><span class="foot-rule"></span>${look.pageNumber(page, total)}</div>`;
  const card = (inner: string, page: number, total: number) =>
    imagePage(styles, `<div class="card"><div class="card-head">${look.head}</div>${inner}${foot(page, total)}</div>`);
  const cover: CoverText = {
    title: escapeText(title),
    kicker: escapeText(g.coverKicker.trim()),
    meta: escapeText(meta),
    glyph: escapeText(g.glyph.trim() || look.defaultGlyph),
  };
  return {
    height,
    background: palette.paper,
    blocks: rest,
    budget,
    maxPages: 14,
    fontStacks: [fontStack, look.cardFont ?? fontStack],
    contentStyles: content,
    pages: (filled) => {
      const total = filled.length + 1;
      return [
        card(`<div class="card-cover">${look.cover(cover, height)}</div>`, 1, total),
        ...filled.map((blocksOfPage, i) => card(`<div class="card-body">${blocksOfPage.join("")}</div>`, i + 2, total)),
      ];
    },
  };
}

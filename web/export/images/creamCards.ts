// The xhs-cream cards: the editor's theme colours, no cover, the author and word hint under the
// first first-level heading.
import type { CustomTheme } from "../../app/types";
import { applyTheme } from "../../app/display";
import { readThemeTokens, type ThemeTokens } from "../render/theme";
import type { XhsParams } from "../settings/exportSettingsStore";
import { MONO_STACK } from "../render/styles";
import { CARD_WIDTH, cardHeight, escapeText, pictureRule, type CardSet } from "./cardSet";
import { imagePage, wordHint, type WordStats } from "./imagePage";
import { CARD_PADDING } from "./measure";
import { cardFontStack } from "./pageFonts";

const PAGE_CLASS = "quarn-xhs-page";
const cachedTokens = new Map<string, ThemeTokens>();

/** Reads the tokens of a theme by applying it to the root for a moment, then puts the root back. */
function tokensOf(theme: XhsParams["theme"] | "custom", custom: CustomTheme | null): ThemeTokens {
  const root = document.documentElement;
  const style = root.getAttribute("style");
  const dataTheme = root.getAttribute("data-theme");
  try {
    applyTheme(theme, custom);
    return readThemeTokens();
  } finally {
    if (style === null) root.removeAttribute("style");
    else root.setAttribute("style", style);
    if (dataTheme === null) root.removeAttribute("data-theme");
    else root.setAttribute("data-theme", dataTheme);
  }
}

function creamTokens(params: XhsParams): ThemeTokens {
  if (params.customTheme) return tokensOf("custom", params.customTheme);
  let tokens = cachedTokens.get(params.theme);
  if (!tokens) cachedTokens.set(params.theme, (tokens = tokensOf(params.theme, null)));
  return tokens;
}

function contentStyles(s: string, t: ThemeTokens, p: XhsParams, fontStack: string, budget: number): string {
  const gap = `${p.paraGap}em`;
  return `${s}{font-family:${fontStack};font-size:20px;line-height:${p.lineHeight};color:${t.text1};background:${t.workspace};overflow-wrap:anywhere;word-break:break-word}
${s} h1,${s} h2,${s} h3,${s} h4,${s} h5,${s} h6{font-weight:700;margin:.9em 0 .45em;line-height:1.35;color:${t.text1}}
${s} h1{font-size:${p.titleSize}px;margin:0 0 12px;line-height:1.3;text-align:${p.titleAlign}}
${s} h2{font-size:27px;padding-bottom:.3em;border-bottom:1px solid ${t.divider}}
${s} h3{font-size:24px}
${s} h4,${s} h5,${s} h6{font-size:20px}
${s} p{margin:0 0 ${gap}${p.indent ? ";text-indent:2em" : ""}}
${s} blockquote{margin:0 0 ${gap};padding:.5em .9em;border-left:3px solid ${t.accent};background:${t.cardHover};color:${t.text2}}
${s} blockquote p{margin:0;text-indent:0}
${s} ul,${s} ol{margin:0 0 ${gap};padding-left:1.5em}
${s} li > p{margin:0;text-indent:0}
${s} a{color:${t.accent}}
${s} s,${s} del{color:${t.text3}}
${s} code{font-family:${MONO_STACK};font-size:.88em;background:${t.cardHover};padding:.1em .3em;border-radius:4px}
${s} pre{margin:0 0 ${gap};padding:.8em 1em;background:${t.card};border:1px solid ${t.divider};border-radius:8px;line-height:1.5;white-space:pre-wrap}
${s} pre code{background:none;padding:0}
${s} table{width:100%;border-collapse:collapse;margin:0 0 ${gap};font-size:.9em}
${s} th,${s} td{border:1px solid ${t.divider};padding:.35em .5em;text-align:left}
${s} hr{border:none;border-top:1px solid ${t.divider};margin:0 0 ${gap}}
${s} .katex-display{margin:0;overflow:hidden}
${s} p.xhs-author{font-size:14px;color:${t.text2};text-align:${p.titleAlign};margin:0 0 4px;text-indent:0}
${s} p.xhs-wc-hint{font-size:13px;color:${t.text3};text-align:${p.titleAlign};margin:0 0 ${gap};text-indent:0}
${pictureRule(s, budget)}`;
}

/** The author and word-hint paragraphs follow the first first-level heading, when there is one. */
function withMetaLines(blocks: string[], p: XhsParams, stats: WordStats | null): string[] {
  const at = blocks.findIndex((b) => /^<h1[\s>]/i.test(b));
  if (at < 0) return blocks;
  const author = p.authorName.trim();
  const lines = [
    ...(p.authorEnabled && author ? [`<p class="xhs-author">${escapeText(author)}</p>`] : []),
    ...(p.showWordCount && stats ? [`<p class="xhs-wc-hint">${escapeText(wordHint(stats))}</p>`] : []),
  ];
  return [...blocks.slice(0, at + 1), ...lines, ...blocks.slice(at + 1)];
}

export function creamCards(blocks: string[], p: XhsParams, stats: WordStats | null): CardSet {
  const height = cardHeight(p.ratio);
  const tokens = creamTokens(p);
  const fontStack = cardFontStack(p.font, p.customFont);
  const budget = height - 96;
  const styles = (scope: string) => contentStyles(scope, tokens, p, fontStack, budget);
  const frame = `html,body{margin:0;padding:0;width:${CARD_WIDTH}px;height:${height}px;overflow:hidden;background:${tokens.workspace}}
.${PAGE_CLASS}{box-sizing:border-box;width:${CARD_WIDTH}px;height:${height}px;padding:${CARD_PADDING}px;overflow:hidden;display:flex;flex-direction:column;justify-content:flex-start}
.${PAGE_CLASS} > *{flex-shrink:0}`;
  return {
    height,
    background: tokens.workspace,
    blocks: withMetaLines(blocks, p, stats),
    budget,
    maxPages: 15,
    contentStyles: styles,
    fontStacks: [fontStack],
    pages: (filled) =>
      filled.map((page) => imagePage([frame, styles(`.${PAGE_CLASS}`)], `<div class="${PAGE_CLASS}">${page.join("")}</div>`)),
  };
}

// What every article look shares: fonts, colours and spacings on each element kind. A look passes
// its palette here, then adds its own headings, quotes, list markers and ornaments.
import { MONO_STACK } from "../../render/styles";
import { addStyle, childrenMatching, styleAll } from "../inlineStyle";

export const ARTICLE_FONT = "'PingFang SC', 'Microsoft YaHei', system-ui, sans-serif";
export { MONO_STACK };

export interface BaseTokens {
  text: string;
  muted: string;
  accent: string;
  link: string;
  hairline: string;
  codeBg: string;
  codeText: string;
  inlineCodeBg: string;
  inlineCodeText: string;
  lineHeight: number;
  /** Space below a paragraph, with its unit. */
  paraSpacing: string;
  /** mp-classic justifies and spaces every paragraph, list items' included. */
  everyParagraph: boolean;
}

/** Lists of the text itself: not the contents list nor the footnotes. */
export function contentLists(root: Element, tag: "ul" | "ol"): Element[] {
  return Array.from(root.querySelectorAll(tag)).filter((list) => !list.closest("nav") && !list.classList.contains("footnotes"));
}

/** A list's own items, each with its number as the list counts it (its start attribute honoured). */
export function listItems(list: Element): { item: Element; number: number }[] {
  const start = Number.parseInt(list.getAttribute("start") ?? "1", 10);
  return childrenMatching(list, "li").map((item, i) => ({ item, number: (Number.isFinite(start) ? start : 1) + i }));
}

/** Puts a marker before an item's content, inside its first paragraph when it has one. */
export function prependMarker(item: Element, marker: Element): void {
  const first = item.firstElementChild;
  (first?.tagName === "P" ? first : item).prepend(marker);
}

/** Replaces the list's own markers by the look's: `marker` makes one for each item. */
export function markItems(list: Element, marker: (number: number) => Element): void {
  addStyle(list, "list-style:none;padding-left:0.4em");
  for (const { item, number } of listItems(list)) prependMarker(item, marker(number));
}

/** Every horizontal rule of the text (not the footnotes' rule) replaced by a centred ornament. */
export function replaceRules(root: Element, text: string, css: string): void {
  const doc = root.ownerDocument;
  for (const rule of Array.from(root.querySelectorAll("hr:not(.fn-rule)"))) {
    const p = doc.createElement("p");
    p.textContent = text;
    p.setAttribute("style", `font-family:${ARTICLE_FONT};font-size:16px;text-align:center;margin:1.6em 0;${css}`);
    rule.replaceWith(p);
  }
}

export function applyBase(root: Element, t: BaseTokens): void {
  const text = `font-family:${ARTICLE_FONT};font-size:16px;line-height:${t.lineHeight};color:${t.text}`;
  styleAll(root, "p,li,blockquote,h1,h2,h3,h4,h5,h6,th,td,nav", text);
  styleAll(root, "h1,h2,h3,h4,h5,h6", "margin:1.4em 0 0.6em;font-weight:bold;line-height:1.4");
  styleAll(root, "p", `margin:0 0 ${t.paraSpacing}`);
  for (const p of Array.from(root.querySelectorAll("p"))) {
    if (p.querySelector("img") && !p.textContent?.trim()) addStyle(p, "text-align:center");
    else if (t.everyParagraph || !p.closest("blockquote,li")) addStyle(p, "text-align:justify");
  }
  if (!t.everyParagraph) styleAll(root, "li > p", "display:inline;margin:0");
  styleAll(root, "a", `color:${t.link};text-decoration:none`);
  styleAll(root, "strong,b", "font-weight:bold");
  styleAll(root, "em,i", "font-style:italic");
  styleAll(root, "del,s", `text-decoration:line-through;color:${t.muted}`);
  styleAll(root, ":not(pre) > code", `font-family:${MONO_STACK};font-size:0.9em;padding:2px 4px;border-radius:3px;background:${t.inlineCodeBg};color:${t.inlineCodeText}`);
  styleAll(root, "pre", `margin:0 0 ${t.paraSpacing};padding:14px 16px;border-radius:6px;background:${t.codeBg};color:${t.codeText};overflow-x:auto;font-size:13px;line-height:1.6;white-space:pre;text-align:left`);
  styleAll(root, "pre code", `font-family:${MONO_STACK};color:${t.codeText};background:transparent;padding:0;white-space:pre`);
  styleAll(root, "ul,ol", `margin:0 0 ${t.paraSpacing};padding-left:1.6em`);
  styleAll(root, "li", "margin:0.3em 0");
  // As wide as their content, never wider than the column; long words break anywhere.
  styleAll(root, "table", `border-collapse:collapse;max-width:100%;word-break:break-all;margin:0 0 ${t.paraSpacing}`);
  styleAll(root, "th,td", `padding:6px 10px;border:1px solid ${t.hairline};font-size:15px;text-align:left`);
  styleAll(root, "th", "font-weight:bold");
  styleAll(root, "img", "display:block;max-width:100%;height:auto;margin:0 auto");
  styleAll(root, "hr", `border:none;border-top:1px solid ${t.hairline};margin:2em 0`);
  styleAll(root, "blockquote", `margin:0 0 ${t.paraSpacing};padding:10px 16px`);
  if (!t.everyParagraph) styleAll(root, "blockquote p", "margin:0.3em 0");
  styleAll(root, "sup", "font-size:12px;line-height:0");
  styleAll(root, "sup a", `color:${t.accent}`);
  styleAll(root, "hr.fn-rule", `border:none;border-top:1px solid ${t.hairline};margin:2.4em 0 1em`);
  styleAll(root, "ol.footnotes", "padding-left:1.4em;margin:0");
  styleAll(root, "ol.footnotes li", `font-size:14px;color:${t.muted}`);
  styleAll(root, "a.fn-back", `color:${t.muted};margin-left:0.3em`);
  styleAll(root, "nav", `margin:0 0 ${t.paraSpacing}`);
  styleAll(root, "nav ol", "list-style:none;margin:0;padding:0");
  styleAll(root, "nav a", `color:${t.text}`);
  if (root.firstElementChild) addStyle(root.firstElementChild, "margin-top:0");
  for (const level of [2, 3, 4, 5, 6]) styleAll(root, `nav .toc-l${level}`, `padding-left:${(level - 1) * 1.2}em`);
}

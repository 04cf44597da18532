// 青趣: celadon on rice paper, a seal-red square before sections, a quote mark in the corner.
import { addStyle, ornament, styleAll } from "../inlineStyle";
import { applyBase, contentLists, markItems, replaceRules } from "./base";

export const ELEGANT = {
  paper: "#FCFBF7",
  ink: "#2B2E2C",
  mutedInk: "#595E5A",
  faintInk: "#8C928C",
  accent: "#3F6F63",
  softAccent: "#A8B5A0",
  seal: "#B5503C",
  surface: "#F3F1E9",
  hairline: "#E3E0D6",
  codeBg: "#23302B",
  codeText: "#CFE0D6",
};

export function applyElegant(root: Element): void {
  const c = ELEGANT;
  const doc = root.ownerDocument;
  applyBase(root, {
    text: c.ink,
    muted: c.faintInk,
    accent: c.accent,
    link: c.accent,
    hairline: c.hairline,
    codeBg: c.codeBg,
    codeText: c.codeText,
    inlineCodeBg: c.surface,
    inlineCodeText: c.accent,
    lineHeight: 1.9,
    paraSpacing: "1.2em",
    everyParagraph: false,
  });
  for (const h1 of Array.from(root.querySelectorAll("h1"))) {
    addStyle(h1, `font-size:24px;color:${c.accent};text-align:center;letter-spacing:0.08em;margin-bottom:0.4em`);
    h1.after(ornament(doc, "section", "", `width:40px;height:2px;background:${c.accent};margin:0 auto 1.4em`));
  }
  for (const h2 of Array.from(root.querySelectorAll("h2"))) {
    addStyle(h2, `font-size:20px;color:${c.ink}`);
    h2.prepend(ornament(doc, "span", "", `display:inline-block;width:9px;height:9px;background:${c.seal};margin-right:10px;vertical-align:middle`));
  }
  for (const h3 of Array.from(root.querySelectorAll("h3"))) {
    addStyle(h3, `font-size:17px;color:${c.ink}`);
    h3.prepend(ornament(doc, "span", "▍", `color:${c.accent};margin-right:4px`));
  }
  for (const quote of Array.from(root.querySelectorAll("blockquote"))) {
    addStyle(quote, `background:${c.surface};border-left:3px solid ${c.accent};padding:8px 18px 12px`);
    quote.prepend(ornament(doc, "section", "“", `font-family:Georgia,serif;font-size:34px;line-height:1;height:20px;color:${c.softAccent}`));
  }
  styleAll(root, "blockquote p", `font-style:italic;color:${c.mutedInk}`);
  for (const list of contentLists(root, "ul")) markItems(list, () => ornament(doc, "span", "◆", `color:${c.accent};font-size:0.8em;margin-right:8px`));
  for (const list of contentLists(root, "ol")) markItems(list, (n) => ornament(doc, "span", `${n}. `, `color:${c.seal};font-weight:bold;margin-right:4px`));
  styleAll(root, "strong,b", `color:${c.accent}`);
  styleAll(root, "th", `background:${c.accent};color:#FFFFFF`);
  replaceRules(root, "❧", `color:${c.softAccent};font-size:20px`);
  styleAll(root, "hr.fn-rule", `border-top:1px solid ${c.hairline}`);
  styleAll(root, "ol.footnotes li", `font-size:13px;color:${c.faintInk}`);
}

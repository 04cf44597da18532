// 素简: white space and haze blue, light headings, hollow circles for markers.
import { addStyle, ornament, styleAll } from "../inlineStyle";
import { applyBase, contentLists, markItems } from "./base";

export const MUJI = {
  background: "#FFFFFF",
  ink1: "#33373B",
  ink2: "#44494E",
  ink3: "#5A6066",
  faintInk: "#A0A6AC",
  accent: "#7A95A8",
  surface: "#F2F4F6",
  codeBg: "#F5F7F8",
  codeText: "#5A6066",
  hairline: "#EBEFF2",
  divider: "#D8DEE3",
};

export function applyMuji(root: Element): void {
  const c = MUJI;
  const doc = root.ownerDocument;
  applyBase(root, {
    text: c.ink2,
    muted: c.faintInk,
    accent: c.accent,
    link: c.accent,
    hairline: c.hairline,
    codeBg: c.codeBg,
    codeText: c.codeText,
    inlineCodeBg: c.surface,
    inlineCodeText: c.ink3,
    lineHeight: 2,
    paraSpacing: "1.5em",
    everyParagraph: false,
  });
  styleAll(root, "h1,h2,h3,h4,h5,h6", `color:${c.ink1};font-weight:500`);
  styleAll(root, "h1", "font-size:26px");
  styleAll(root, "h2", `font-size:19px;border-bottom:1px solid ${c.divider};padding-bottom:0.4em`);
  for (const h3 of Array.from(root.querySelectorAll("h3"))) {
    addStyle(h3, "font-size:16px");
    h3.prepend(ornament(doc, "span", "○", `color:${c.accent};margin-right:8px`));
  }
  styleAll(root, "blockquote", `border-left:2px solid ${c.accent};padding:4px 16px`);
  styleAll(root, "blockquote p", `font-style:italic;color:${c.ink3}`);
  for (const list of contentLists(root, "ul")) markItems(list, () => ornament(doc, "span", "○", `color:${c.accent};font-size:0.85em;margin-right:8px`));
  for (const list of contentLists(root, "ol")) markItems(list, (n) => ornament(doc, "span", `${n}.`, `color:${c.accent};margin-right:8px`));
  styleAll(root, "strong,b", `color:${c.accent}`);
  styleAll(root, "th", `background:${c.surface};color:${c.ink1}`);
  styleAll(root, "hr", `border-top:1px solid ${c.divider}`);
}

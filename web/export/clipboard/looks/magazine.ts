// 墨朱: black-and-white magazine with vermilion-orange accents, numbered sections, pull quotes.
import { addStyle, ornament, styleAll } from "../inlineStyle";
import { applyBase, contentLists, markItems, replaceRules } from "./base";

export const MAGAZINE = {
  background: "#FFFFFF",
  ink: "#222222",
  boldInk: "#111111",
  faintInk: "#999999",
  accent: "#E8552D",
  highlight: "#FCE3D9",
  surface: "#F2F2F0",
  hairline: "#E5E5E3",
  codeBg: "#111111",
  codeText: "#EDEDED",
};

export function applyMagazine(root: Element): void {
  const c = MAGAZINE;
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
    inlineCodeText: c.boldInk,
    lineHeight: 1.9,
    paraSpacing: "1.2em",
    everyParagraph: false,
  });
  for (const h1 of Array.from(root.querySelectorAll("h1"))) {
    addStyle(h1, `font-size:29px;font-weight:800;color:${c.boldInk};margin-bottom:0.3em`);
    h1.after(ornament(doc, "section", "", `width:48px;height:4px;background:${c.accent};margin:0 0 1.4em`));
  }
  Array.from(root.querySelectorAll("h2")).forEach((h2, i) => {
    addStyle(h2, `font-size:21px;color:${c.boldInk}`);
    h2.prepend(ornament(doc, "span", String(i + 1).padStart(2, "0"), `color:${c.accent};font-size:22px;font-weight:800;margin-right:10px`));
  });
  for (const h3 of Array.from(root.querySelectorAll("h3"))) {
    addStyle(h3, `font-size:17px;color:${c.boldInk}`);
    const underline = ornament(doc, "span", "", `border-bottom:3px solid ${c.accent};padding-bottom:2px`);
    underline.append(...Array.from(h3.childNodes));
    h3.append(underline);
  }
  // Pull quotes: large bold lines, no box.
  styleAll(root, "blockquote", "padding:0;border:none;background:transparent");
  styleAll(root, "blockquote p", `font-size:18px;font-weight:bold;color:${c.boldInk}`);
  for (const list of contentLists(root, "ul")) markItems(list, () => ornament(doc, "span", "▪", `color:${c.accent};margin-right:8px`));
  for (const list of contentLists(root, "ol")) {
    markItems(list, (n) =>
      ornament(doc, "span", String(n), `display:inline-block;min-width:1.5em;line-height:1.5em;text-align:center;background:${c.boldInk};color:#FFFFFF;font-size:13px;font-weight:bold;margin-right:8px`),
    );
  }
  styleAll(root, "strong,b", `background:${c.highlight};color:${c.boldInk}`);
  styleAll(root, "th", `background:${c.boldInk};color:#FFFFFF`);
  replaceRules(root, "• • •", `color:${c.faintInk};letter-spacing:0.3em`);
}

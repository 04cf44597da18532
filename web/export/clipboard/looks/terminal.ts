// 终端: fluorescent cyan on dark ink, shell prompts before headings, all in one dark card.
import { addStyle, ornament, styleAll } from "../inlineStyle";
import { applyBase, contentLists, markItems } from "./base";

export const TERMINAL = {
  background: "#15171C",
  surface: "#1C1F26",
  surface2: "#262A33",
  codeBg: "#0F1115",
  ink1: "#E8EAED",
  ink2: "#C5CAD2",
  ink3: "#AEB4BD",
  faintInk: "#6B7280",
  accent: "#3DD8C4",
  codeText: "#9FE8DC",
};

const PROMPTS: [string, number, string][] = [["h1", 25, "$"], ["h2", 20, "##"], ["h3", 17, ">"]];

export function applyTerminal(root: Element): void {
  const c = TERMINAL;
  const doc = root.ownerDocument;
  applyBase(root, {
    text: c.ink2,
    muted: c.faintInk,
    accent: c.accent,
    link: c.accent,
    hairline: c.surface2,
    codeBg: c.codeBg,
    codeText: c.codeText,
    inlineCodeBg: c.surface2,
    inlineCodeText: c.accent,
    lineHeight: 1.9,
    paraSpacing: "1.2em",
    everyParagraph: false,
  });
  styleAll(root, "h1,h2,h3,h4,h5,h6", `color:${c.ink1}`);
  for (const [tag, size, prompt] of PROMPTS) {
    for (const heading of Array.from(root.querySelectorAll(tag))) {
      addStyle(heading, `font-size:${size}px`);
      heading.prepend(ornament(doc, "span", prompt, `color:${c.accent};margin-right:10px`));
    }
  }
  styleAll(root, "blockquote", `background:${c.surface};border-left:3px solid ${c.accent}`);
  styleAll(root, "blockquote p", `color:${c.ink3}`);
  styleAll(root, "strong,b", `color:${c.ink1}`);
  styleAll(root, "th", `background:${c.surface2};color:${c.ink1}`);
  styleAll(root, "nav a", `color:${c.ink2}`);
  for (const list of contentLists(root, "ul")) markItems(list, () => ornament(doc, "span", "▸", `color:${c.accent};margin-right:8px`));
  for (const list of contentLists(root, "ol")) markItems(list, (n) => ornament(doc, "span", `${n}.`, `color:${c.accent};margin-right:8px`));
  // One dark card, so the whole article pastes on its background.
  const section = ornament(doc, "section", "", `background:${c.background};color:${c.ink2};padding:24px 20px;border-radius:8px`);
  section.append(...Array.from(root.childNodes));
  root.append(section);
}

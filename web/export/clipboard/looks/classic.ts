// 典雅: brown headings over a double rule, a gold quote rule, native list markers.
import { styleAll } from "../inlineStyle";
import { applyBase } from "./base";

export const CLASSIC = {
  accent: "#3D2B1F",
  lightAccent: "#8B6F5E",
  background: "#FFFFFF",
  text: "#333333",
  muted: "#888888",
  divider: "#EEEEEE",
  codeBg: "#F5F5F5",
  quoteBg: "#F9F7F5",
  quoteBorder: "#C9A96E",
};

const HEADING_SIZES: [string, number][] = [["h1", 22], ["h2", 20], ["h3", 18], ["h4", 17], ["h5", 16], ["h6", 16]];

export function applyClassic(root: Element): void {
  const c = CLASSIC;
  applyBase(root, {
    text: c.text,
    muted: c.muted,
    accent: c.accent,
    link: c.lightAccent,
    hairline: c.divider,
    codeBg: c.codeBg,
    codeText: c.text,
    inlineCodeBg: c.codeBg,
    inlineCodeText: c.lightAccent,
    lineHeight: 1.9,
    paraSpacing: "1.2em",
    everyParagraph: true,
  });
  for (const [tag, size] of HEADING_SIZES) {
    styleAll(root, tag, `font-size:${size}px;color:${c.accent};border-bottom:3px double ${c.accent};padding-bottom:0.3em`);
  }
  styleAll(root, "h1", "text-align:center");
  styleAll(root, "a", "text-decoration:underline");
  styleAll(root, "blockquote", `background:${c.quoteBg};border-left:4px solid ${c.quoteBorder}`);
  styleAll(root, "blockquote p", `color:${c.text}`);
  styleAll(root, "th", `color:${c.accent};border-bottom:2px solid ${c.accent}`);
  styleAll(root, "img", "border-radius:4px");
}

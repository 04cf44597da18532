// Everything rendered for an export passes DOMPurify: raw HTML in a document keeps what the
// allow-list keeps, and scripts, event handlers and script links are gone.
import DOMPurify, { type Config } from "dompurify";

// KaTeX writes each formula twice: drawn HTML, and MathML whose annotation keeps the TeX source
// (the clipboard exports read it back).
const MATHML_TAGS = [
  "math", "mrow", "mi", "mo", "mn", "msup", "msub", "msubsup", "mfrac", "mover", "munder", "munderover",
  "msqrt", "mroot", "mtext", "mtable", "mtr", "mtd", "mspace", "mstyle", "mpadded", "mphantom",
  "semantics", "annotation",
];

const CONFIG: Config = {
  ADD_TAGS: MATHML_TAGS,
  ADD_ATTR: ["id", "class", "style", "href", "src", "data-id", "colspan", "rowspan", "align", "display", "encoding"],
  FORCE_BODY: true,
};

/** The sanitised HTML as the body element of a detached document. */
export function sanitizeToBody(html: string): HTMLElement {
  return DOMPurify.sanitize(html, { ...CONFIG, RETURN_DOM: true }) as HTMLElement;
}

/** The sanitised HTML as text. */
export function sanitizeHtml(html: string): string {
  return DOMPurify.sanitize(html, CONFIG) as string;
}

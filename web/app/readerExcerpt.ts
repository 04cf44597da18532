// The article list's preview line: the opening words of a document as its reader sees them, read by
// the same parser as the editor, so escapes, entities and markup never show as typed.
import type { Node } from "prosemirror-model";
import { parseMarkdown } from "../editor";

export const EXCERPT_LENGTH = 90;
/** The first read takes this much of a long document; only when that yields too little is more read. */
const FIRST_READ = 8192;

/** Text of a text block: code and anything that is not text (images, formulas, raw HTML) become a space. */
function readableText(block: Node): string {
  let text = "";
  block.forEach((child) => {
    text += child.isText && !child.marks.some((mark) => mark.type.spec.code) ? child.text : " ";
  });
  return text;
}

function excerptOf(markdown: string): string {
  const parts: string[] = [];
  let length = 0;
  parseMarkdown(markdown).descendants((node) => {
    // Enough collected, with room for the whitespace that collapses and characters beyond 16 bits.
    if (length > EXCERPT_LENGTH * 4) return false;
    if (!node.isTextblock) return true;
    if (!node.type.spec.code) {
      const text = readableText(node);
      parts.push(text);
      length += text.length;
    }
    return false;
  });
  const text = parts.join(" ").replace(/\s+/g, " ").trim();
  return Array.from(text).slice(0, EXCERPT_LENGTH).join("");
}

/** The first 90 characters of what a reader sees of `markdown`, whitespace collapsed. */
export function readerExcerpt(markdown: string): string {
  // A long document is read from its start; a cut inside a code block or a list is harmless as
  // long as enough text comes before it, else the whole is read.
  for (let size = FIRST_READ; size < markdown.length; size *= 4) {
    const cut = markdown.lastIndexOf("\n", size);
    const excerpt = excerptOf(markdown.slice(0, cut > 0 ? cut : size));
    if (Array.from(excerpt).length >= EXCERPT_LENGTH) return excerpt;
  }
  return excerptOf(markdown);
}

// The Xiaohongshu post: plain text from the document's Markdown, headings marked by emojis, code
// and rules left out, and a line of placeholder tags at the end.
import type { Node } from "prosemirror-model";
import { serializeMarkdown } from "../../editor/serialize";

export const HEADING_EMOJIS = ["✨", "🌿", "📌", "💡", "🎯", "🌸", "🍀", "🔖", "🌟", "📝"];
export const TAG_LINE = "#标签1 #标签2 #标签3";

/** Footnote definitions and references and Markdown images: nothing of them reads as post text. */
function withoutNotesAndImages(markdown: string): string {
  return markdown
    .replace(/<fn-def\b[^>]*>[\s\S]*?<\/fn-def>/g, "")
    .replace(/\[\^\w+\]/g, "")
    .replace(/!\[[^\]]*\]\([^)]*\)/g, "");
}

/** Inline code and formulas stand aside while emphasis is unwrapped, so `a*b*c` and $a_1$ stay whole. */
function protect(text: string): { text: string; restore: (s: string) => string } {
  const kept: string[] = [];
  const keep = (value: string) => `\u0000${kept.push(value) - 1}\u0000`;
  const protectedText = text
    .replace(/`([^`]*)`/g, (_m, code: string) => keep(code))
    .replace(/\\([!-/:-@[-`{-~])/g, (_m, char: string) => keep(char))
    .replace(/\$\$([^$]+)\$\$/g, () => keep("[公式]"))
    .replace(/\$([^$]+)\$/g, (_m, tex: string) => keep(`[${tex}]`));
  return { text: protectedText, restore: (s) => s.replace(/\u0000(\d+)\u0000/g, (_m, i: string) => kept[Number(i)]) };
}

/** Inline formatting unwrapped to its text: code, emphasis, strikethrough, links, formulas, HTML tags. */
export function cleanInline(text: string): string {
  const { text: guarded, restore } = protect(text);
  const plain = guarded
    .replace(/\*\*\*(.+?)\*\*\*/g, "$1")
    .replace(/(?<![\p{L}\p{N}])___(.+?)___(?![\p{L}\p{N}])/gu, "$1")
    .replace(/\*\*(.+?)\*\*/g, "$1")
    .replace(/(?<![\p{L}\p{N}])__(.+?)__(?![\p{L}\p{N}])/gu, "$1")
    .replace(/\*(.+?)\*/g, "$1")
    .replace(/(?<![\p{L}\p{N}])_(.+?)_(?![\p{L}\p{N}])/gu, "$1")
    .replace(/~~(.+?)~~/g, "$1")
    .replace(/\[([^\]]*)\]\([^)]*\)/g, "$1")
    .replace(/<[^>]+>/g, "");
  return restore(plain).trim();
}

/** A line's readable text: quote, list, task and heading marks removed, then the inline cleaning. */
export function cleanLine(line: string): string {
  const s = line
    .replace(/^\s*>\s?/, "")
    .replace(/^\s*\d+\.\s+/, "")
    .replace(/^\s*[-*+]\s+/, "")
    .replace(/^\[[ xX]\]\s*/, "");
  if (/^\s*(?:={2,}|-{2,})\s*$/.test(s)) return "";
  return cleanInline(s.replace(/^\s*#{1,6}\s*/, ""));
}

const TABLE_SEPARATOR = /^[\s|:-]+$/;
const RULE = /^\s*(?:-{3,}|\*{3,}|_{3,})\s*$/;
const HEADING = /^\s*(#{1,6})\s/;
/** A display formula written over several lines opens and closes with "$$" alone on a line. */
const FORMULA_FENCE = /^\s*\$\$\s*$/;

export function markdownToXhsText(markdown: string): string {
  const out: string[] = [];
  let inFence = false;
  let inFormula = false;
  let emoji = 0;
  const blank = () => {
    if (out.length > 0 && out[out.length - 1] !== "") out.push("");
  };
  for (const line of withoutNotesAndImages(markdown).split(/\r?\n/)) {
    if (/^\s*```/.test(line)) {
      inFence = !inFence;
      continue;
    }
    if (inFence) continue;
    if (FORMULA_FENCE.test(line)) {
      if (!inFormula) out.push("[公式]");
      inFormula = !inFormula;
      continue;
    }
    if (inFormula) continue;
    if (/^\s*\|/.test(line)) {
      if (TABLE_SEPARATOR.test(line)) continue;
      const cells = line.split("|").map((cell) => cleanInline(cell)).filter((cell) => cell !== "");
      if (cells.length > 0) out.push(cells.join("  "));
      continue;
    }
    if (RULE.test(line)) continue;
    if (line.trim() === "") {
      blank();
      continue;
    }
    const level = HEADING.exec(line)?.[1].length ?? 0;
    const text = cleanLine(line);
    if (level === 1) {
      out.push(text, "");
    } else if (level === 2 || level === 3) {
      out.push(`${HEADING_EMOJIS[emoji++ % HEADING_EMOJIS.length]} ${text}`, "");
    } else if (text !== "") {
      out.push(text);
    }
  }
  while (out.length > 0 && out[out.length - 1] === "") out.pop();
  out.push("", TAG_LINE);
  return out.join("\n");
}

export function buildXhsText(doc: Node): string {
  return markdownToXhsText(serializeMarkdown(doc));
}

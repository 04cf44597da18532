import type { Node } from "prosemirror-model";

function isHan(code: number): boolean {
  return (code >= 0x4e00 && code <= 0x9fff) || (code >= 0x3400 && code <= 0x4dbf) || (code >= 0xf900 && code <= 0xfaff);
}

function isAsciiWordChar(code: number): boolean {
  return (code >= 0x30 && code <= 0x39) || (code >= 0x41 && code <= 0x5a) || (code >= 0x61 && code <= 0x7a);
}

/**
 * Each Han character counts as a word, and so does each run of ASCII letters and digits; a run
 * continues across one apostrophe or hyphen between two of its characters (don't, e-mail).
 */
export function countWords(text: string): number {
  let words = 0;
  let inRun = false;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (isAsciiWordChar(code)) {
      if (!inRun) words++;
      inRun = true;
      continue;
    }
    if (inRun && (code === 0x27 || code === 0x2d) && isAsciiWordChar(text.charCodeAt(i + 1))) continue;
    inRun = false;
    if (isHan(code)) words++;
  }
  return words;
}

/** The text of all text nodes in order, with a line break between text blocks. */
export function plainText(doc: Node): string {
  const parts: string[] = [];
  let hadText = false;
  doc.descendants((node) => {
    if (node.isTextblock) {
      const text = node.textContent;
      if (hadText) parts.push("\n");
      parts.push(text);
      if (text) hadText = true;
      return false;
    }
    return true;
  });
  return parts.join("");
}

export interface DocumentStats {
  words: number;
  chars: number;
  charsNoSpace: number;
  paragraphs: number;
  readingMinutes: number;
  selectedWords: number;
}

export function documentStats(doc: Node, selectedText: string): DocumentStats {
  const text = plainText(doc);
  let chars = 0;
  let charsNoSpace = 0;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (ch === "\n") continue;
    chars++;
    if (!/\s/.test(ch)) charsNoSpace++;
  }
  let paragraphs = 0;
  doc.descendants((node) => {
    if (node.type.name === "paragraph") {
      if (node.textContent.trim() !== "") paragraphs++;
      return false;
    }
    return !node.isTextblock;
  });
  const words = countWords(text);
  return {
    words,
    chars,
    charsNoSpace,
    paragraphs,
    readingMinutes: Math.max(1, Math.round(words / 400)),
    selectedWords: selectedText ? countWords(selectedText) : 0,
  };
}

/** A short plain-text excerpt of a Markdown text for the article list. */
export function previewText(markdown: string): string {
  const text = markdown
    .replace(/^---\r?\n[\s\S]*?\r?\n---[ \t]*(?:\r?\n|$)/, "")
    .replace(/(`{3,}|~{3,})[\s\S]*?(?:\1|$)/g, " ")
    .replace(/`[^`\n]*`/g, " ")
    .replace(/!\[[^\]]*\]\([^)]*\)/g, "")
    .replace(/\[([^\]]*)\]\([^)]*\)/g, "$1")
    .replace(/^[ \t]*#{1,6}[ \t]+/gm, "")
    .replace(/^[ \t]*(?:>[ \t]?)+/gm, "")
    .replace(/^[ \t]*(?:[-*+]|\d+[.)])[ \t]+/gm, "")
    .replace(/[*_~]+/g, "")
    .replace(/\s+/g, " ")
    .trim();
  return Array.from(text).slice(0, 90).join("");
}

/** The article list's count display: 字 below ten thousand, 万字 with one decimal from there. */
export function formatCount(n: number): string {
  return n >= 10000 ? `${(n / 10000).toFixed(1)} 万字` : `${n} 字`;
}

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

export interface DocumentStats {
  words: number;
  chars: number;
  charsNoSpace: number;
  paragraphs: number;
  readingMinutes: number;
  selectedWords: number;
}

const BLANKS = /\s+/g;

function lineBreaks(text: string): number {
  let breaks = 0;
  for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) breaks++;
  return breaks;
}

type Counts = Pick<DocumentStats, "words" | "chars" | "charsNoSpace" | "paragraphs">;

// Nodes are immutable and an edit replaces only the nodes on its path, so counts kept per node make
// counting a changed document cost its changed blocks plus one lookup per unchanged one.
const countsOfNode = new WeakMap<Node, Counts>();

/**
 * Counts over the text of each text block; text blocks are separate lines, so a word never runs from
 * one into the next and the counts of a node are the sums over its children.
 */
function countsOf(node: Node): Counts {
  const cached = countsOfNode.get(node);
  if (cached) return cached;
  const counts: Counts = { words: 0, chars: 0, charsNoSpace: 0, paragraphs: 0 };
  if (node.isTextblock) {
    const text = node.textContent;
    counts.words = countWords(text);
    // Line breaks are not counted as characters.
    counts.chars = text.length - lineBreaks(text);
    counts.charsNoSpace = text.replace(BLANKS, "").length;
    if (node.type.name === "paragraph" && text.trim() !== "") counts.paragraphs = 1;
  } else {
    node.forEach((child) => {
      const inner = countsOf(child);
      counts.words += inner.words;
      counts.chars += inner.chars;
      counts.charsNoSpace += inner.charsNoSpace;
      counts.paragraphs += inner.paragraphs;
    });
  }
  countsOfNode.set(node, counts);
  return counts;
}

export function documentStats(doc: Node, selectedText: string): DocumentStats {
  const counts = countsOf(doc);
  return {
    ...counts,
    readingMinutes: Math.max(1, Math.round(counts.words / 400)),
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

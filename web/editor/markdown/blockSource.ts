import type { Node } from "prosemirror-model";
import type { ReferenceUse, TopLevelBlock } from "./buildDoc";

// Each top-level block read from a file remembers the exact text it was read from and what stood
// around it. Document nodes are immutable and an edit replaces only the nodes it touches, so a
// block that is still the very node that was read is unchanged, and the writer gives back its text
// as it was; a changed or new block is written in the canonical form.

export interface BlockSource {
  /** The block's lines as read, without the line break after the last one. */
  readonly text: string;
  /** The nodes read from these lines: one, or several footnote definitions written as one block. */
  readonly nodes: readonly Node[];
  /** What stood between this block and the one before it (after it); null at the start (end) of the text. */
  readonly before: string | null;
  readonly after: string | null;
  /** The type of the node that stood before (after) it. */
  readonly prevType: string | null;
  readonly nextType: string | null;
  /** The blocks read right before and after this one. */
  prev: BlockSource | null;
  next: BlockSource | null;
  /** A code fence or display formula that ran to the end of the text without its closing line. */
  readonly open: boolean;
  /** The links its text makes through reference definitions elsewhere in the file. */
  readonly references: readonly ReferenceUse[] | null;
}

/**
 * The sources of one read, by node. The document keeps it in its `sources` attribute, which edits
 * carry over: one map per read stays small, where one map for all reads would grow with every file
 * read. A plain map, not a weak one: the sources hold their nodes and each other anyway, so a weak
 * map would free nothing while any block read is left, and its entries cost the collector on every
 * pass while the file is read.
 */
export type Sources = Map<Node, BlockSource>;

/** The source a top-level node of `doc` was read from, while it is still that node. */
export function sourceOf(doc: Node, node: Node): BlockSource | undefined {
  const sources: unknown = doc.attrs.sources;
  return sources instanceof Map ? (sources as Sources).get(node) : undefined;
}

/** The line ending of a text: that of its first line break, a line feed when it has none. */
export function lineEndingOf(text: string): string {
  const at = text.search(/[\r\n]/);
  if (at < 0 || text[at] === "\n") return "\n";
  return text[at + 1] === "\n" ? "\r\n" : "\r";
}

/** markdown-it's line marks for a text: where each line starts and ends, and an entry past the last line. */
export interface LineMarks {
  lineStarts: number[];
  lineEnds: number[];
}

/** Where each line starts and ends (before its line break); `count` lines, the last one after the last break. */
interface LineBounds {
  starts: number[];
  ends: number[];
  count: number;
}

/**
 * The line bounds of a text from markdown-it's line marks for it (which are moved in place), made on
 * the text with every line break written "\n": one character shorter for each "\r\n" before. The
 * entry past the last line is the empty line after a final line break, and no line otherwise.
 */
function lineBounds(text: string, marks: LineMarks): LineBounds {
  const { lineStarts: starts, lineEnds: ends } = marks;
  const last = text.charCodeAt(text.length - 1);
  const count = starts.length - (last === 0x0a || last === 0x0d ? 0 : 1);
  if (text.includes("\r")) {
    for (let line = 0, shift = 0; line < starts.length; line++) {
      starts[line] += shift;
      ends[line] += shift;
      if (text.charCodeAt(ends[line]) === 0x0d && text.charCodeAt(ends[line] + 1) === 0x0a) shift++;
    }
  }
  return { starts, ends, count };
}

const BLANK = /^[ \t]*$/;

/** Whether the text between `from` and `to` holds nothing but blanks. */
function blankBetween(text: string, from: number, to: number): boolean {
  for (let i = from; i < to; i++) {
    const ch = text.charCodeAt(i);
    if (ch !== 0x20 && ch !== 0x09) return false;
  }
  return true;
}
const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})/;

/** Whether a block's text is a fence or display formula without its closing line. */
function runsOpen(node: Node, text: string): boolean {
  const lines = text.split(/\r\n?|\n/);
  const last = lines[lines.length - 1].trim();
  if (node.type.name === "code_block") {
    const fence = FENCE_OPEN.exec(lines[0]);
    if (!fence) return false;
    const closing = new RegExp(`^\\${fence[1][0]}{${fence[1].length},}$`);
    return lines.length < 2 || !closing.test(last);
  }
  if (node.type.name === "math_block") return lines.length < 2 ? !(last.length >= 4 && last.endsWith("$$")) : !last.endsWith("$$");
  return false;
}

/** A source while the sources are being recorded. */
type Building = { -readonly [K in keyof BlockSource]: BlockSource[K] } & { nodes: Node[]; references: ReferenceUse[] | null };

/**
 * Remembers, for the top-level blocks of a document read from `body`, the text each was read
 * from (`marks`: markdown-it's line marks for `body`). Returns the blank text
 * before the first block and after the last, or null when the blocks do not account for every
 * line (nothing is remembered then, and every block is written anew).
 */
export function recordSources(
  body: string,
  blocks: TopLevelBlock[],
  marks: LineMarks,
): { leading: string; trailing: string; sources: Sources | null } | null {
  if (blocks.length === 0) return { leading: body, trailing: "", sources: null };
  const { starts, ends, count } = lineBounds(body, marks);
  const blankLine = (line: number) => blankBetween(body, starts[line], ends[line]);

  // Consecutive nodes read from the same lines share one source. Each source is made as its block
  // is met, and what stood between it and the one before is filled in on both.
  const sources: Sources = new Map();
  let last: Building | null = null;
  let lastMap: [number, number] | null = null;
  let first = 0;
  // The line after the last source's last line that is not blank.
  let lastTo = 0;
  for (const { node, map, references } of blocks) {
    if (!map) return null;
    if (last && lastMap![0] === map[0] && lastMap![1] === map[1]) {
      last.nodes.push(node);
      if (references) last.references = [...(last.references ?? []), ...references];
      sources.set(node, last);
      continue;
    }
    const from = map[0];
    let to = Math.min(map[1], count);
    while (to - 1 > from && blankLine(to - 1)) to--;
    let before: string | null = null;
    if (last) {
      if (from < lastTo) return null;
      // Lines between blocks must be blank: text no block holds would be lost when one is rewritten.
      for (let line = lastTo; line < from; line++) if (!blankLine(line)) return null;
      before = body.slice(ends[lastTo - 1], starts[from]);
    } else first = from;
    const source: Building = {
      text: body.slice(starts[from], ends[to - 1]),
      nodes: [node],
      before,
      after: null,
      prevType: last ? last.nodes[last.nodes.length - 1].type.name : null,
      nextType: null,
      prev: last,
      next: null,
      open: false,
      references,
    };
    if (last) {
      last.after = before;
      last.nextType = node.type.name;
      last.next = source;
    }
    sources.set(node, source);
    last = source;
    lastMap = map;
    lastTo = to;
  }
  const leading = body.slice(0, starts[first]);
  const trailing = body.slice(ends[lastTo - 1]);
  if (!BLANK.test(leading.replace(/[\r\n]/g, "")) || !BLANK.test(trailing.replace(/[\r\n]/g, ""))) return null;
  last!.open = runsOpen(last!.nodes[0], last!.text);
  return { leading, trailing, sources };
}

// Finding the writer's query in text: plain, fuzzy (a subsequence) or a regular expression.
import type { Node } from "prosemirror-model";
import type { DocMatch, SearchOptions } from "../app/stores/searchStore";
import type { HitRange } from "../app/types";

export type FindOptions = Omit<SearchOptions, "vaultScope">;

export type Finder = (text: string) => HitRange[];

const SLASH_FORM = /^\/([\s\S]+)\/([gi]*)$/;

function regexFinder(source: string, flags: string): Finder | null {
  let re: RegExp;
  try {
    re = new RegExp(source, flags);
  } catch {
    return null; // a pattern still being typed finds nothing
  }
  return (text) => {
    const out: HitRange[] = [];
    re.lastIndex = 0;
    for (let m = re.exec(text); m; m = re.exec(text)) {
      const start = m.index;
      const end = start + m[0].length;
      out.push({ start, end });
      if (end === start) re.lastIndex = end + 1;
    }
    return out;
  };
}

// Lower case character by character where that would change the length, so offsets stay the text's.
function lowerKeepingOffsets(text: string): string {
  const lower = text.toLowerCase();
  if (lower.length === text.length) return lower;
  let out = "";
  for (const unit of text) out += unit.toLowerCase().length === unit.length ? unit.toLowerCase() : unit;
  return out;
}

// A query without cased letters (Chinese, digits) compares the same either way: the text is then
// searched as it is, without a lower-cased copy of every run.
const hasCase = (query: string) => query.toLowerCase() !== query.toUpperCase();

/** The query and a text folded alike for comparing. */
function folding(query: string, caseSensitive: boolean): { q: string; fold: (text: string) => string } {
  const exact = caseSensitive || !hasCase(query);
  return exact ? { q: query, fold: (text) => text } : { q: lowerKeepingOffsets(query), fold: lowerKeepingOffsets };
}

function fuzzyFinder(query: string, caseSensitive: boolean): Finder {
  const { q, fold } = folding(query, caseSensitive);
  return (raw) => {
    const text = fold(raw);
    const out: HitRange[] = [];
    let next = 0;
    let start = 0;
    for (let i = 0; i < text.length; i++) {
      if (text[i] !== q[next]) continue;
      if (next === 0) start = i;
      if (++next === q.length) {
        out.push({ start, end: i + 1 });
        next = 0;
      }
    }
    return out;
  };
}

function plainFinder(query: string, caseSensitive: boolean): Finder {
  const { q, fold } = folding(query, caseSensitive);
  return (raw) => {
    const text = fold(raw);
    const out: HitRange[] = [];
    for (let at = text.indexOf(q); at >= 0; at = text.indexOf(q, at + q.length)) out.push({ start: at, end: at + q.length });
    return out;
  };
}

/** The finder for a query, or null when nothing can match (empty query, pattern that does not compile). */
export function compileFinder(query: string, opts: FindOptions): Finder | null {
  if (query === "") return null;
  const slash = SLASH_FORM.exec(query);
  if (slash || opts.regex) {
    const insensitive = !opts.caseSensitive || Boolean(slash?.[2].includes("i"));
    return regexFinder(slash ? slash[1] : query, insensitive ? "gi" : "g");
  }
  return opts.fuzzy ? fuzzyFinder(query, opts.caseSensitive) : plainFinder(query, opts.caseSensitive);
}

export function findInText(text: string, query: string, opts: FindOptions): HitRange[] {
  return compileFinder(query, opts)?.(text) ?? [];
}

/** The document's text nodes, joined by a line break that no typed query contains. */
interface TextIndex {
  texts: string[];
  positions: number[];
  /** Offset of each text in `joined`. */
  offsets: number[];
  joined: string;
  /** `joined` lower-cased, made when a query first needs it. */
  folded?: string;
}

const SEPARATOR = "\n";

// Typing a query searches the same document again and again: its text is gathered once per version.
const indexes = new WeakMap<Node, TextIndex>();

function textIndex(doc: Node): TextIndex {
  let index = indexes.get(doc);
  if (index) return index;
  const texts: string[] = [];
  const positions: number[] = [];
  doc.descendants((node, pos) => {
    if (!node.isText) return true;
    texts.push(node.text!);
    positions.push(pos);
    return false;
  });
  const offsets: number[] = [];
  let at = 0;
  for (const text of texts) {
    offsets.push(at);
    at += text.length + SEPARATOR.length;
  }
  index = { texts, positions, offsets, joined: texts.join(SEPARATOR) };
  indexes.set(doc, index);
  return index;
}


/** The match of a text node at `pos`: its first occurrence, with every occurrence's range. */
function docMatch(pos: number, text: string, ranges: HitRange[]): DocMatch {
  const from = pos + ranges[0].start;
  return { from, to: from + ranges[0].end - ranges[0].start, lineText: text, ranges };
}

function pushMatch(matches: DocMatch[], index: TextIndex, node: number, ranges: HitRange[]): void {
  matches.push(docMatch(index.positions[node], index.texts[node], ranges));
}

/** A plain query in one pass over the joined text; hits are grouped by the text node they fall in. */
function findPlain(index: TextIndex, query: string, caseSensitive: boolean): DocMatch[] {
  const exact = caseSensitive || !hasCase(query);
  const text = exact ? index.joined : (index.folded ??= lowerKeepingOffsets(index.joined));
  const q = exact ? query : lowerKeepingOffsets(query);
  const matches: DocMatch[] = [];
  let node = 0;
  let ranges: HitRange[] = [];
  for (let at = text.indexOf(q); at >= 0; at = text.indexOf(q, at + q.length)) {
    let next = node;
    while (next + 1 < index.offsets.length && index.offsets[next + 1] <= at) next++;
    if (next !== node && ranges.length) {
      pushMatch(matches, index, node, ranges);
      ranges = [];
    }
    node = next;
    const start = at - index.offsets[node];
    ranges.push({ start, end: start + q.length });
  }
  if (ranges.length) pushMatch(matches, index, node, ranges);
  return matches;
}

/** The matches of the text nodes between `from` and `to`, in document order. */
export function findInRange(doc: Node, from: number, to: number, query: string, opts: FindOptions): DocMatch[] {
  const find = compileFinder(query, opts);
  const matches: DocMatch[] = [];
  if (!find) return matches;
  doc.nodesBetween(from, to, (node, pos) => {
    if (!node.isText) return true;
    const ranges = find(node.text!);
    if (ranges.length) matches.push(docMatch(pos, node.text!, ranges));
    return false;
  });
  return matches;
}

/** One match per text node with an occurrence, pointing at its first occurrence; none spans two nodes. */
export function findInDoc(doc: Node, query: string, opts: FindOptions): DocMatch[] {
  const find = compileFinder(query, opts);
  if (!find) return [];
  const index = textIndex(doc);
  const plain = !opts.fuzzy && !opts.regex && !SLASH_FORM.test(query) && !query.includes(SEPARATOR);
  if (plain) return findPlain(index, query, opts.caseSensitive);
  const matches: DocMatch[] = [];
  index.texts.forEach((text, node) => {
    const ranges = find(text);
    if (ranges.length) pushMatch(matches, index, node, ranges);
  });
  return matches;
}

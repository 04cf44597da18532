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

/** One match per text node with an occurrence, pointing at its first occurrence; none spans two nodes. */
export function findInDoc(doc: Node, query: string, opts: FindOptions): DocMatch[] {
  const find = compileFinder(query, opts);
  if (!find) return [];
  const matches: DocMatch[] = [];
  doc.descendants((node, pos) => {
    if (!node.isText) return true;
    const ranges = find(node.text!);
    if (ranges.length) matches.push({ from: pos + ranges[0].start, to: pos + ranges[0].end, lineText: node.text!, ranges });
    return false;
  });
  return matches;
}

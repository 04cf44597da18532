import type { Node } from "prosemirror-model";
import { sourceOf, type BlockSource } from "./blockSource";
import { stillLeads } from "./references";

// The text of a document from its top-level blocks: each block still as it was read gives back
// its source, each run of changed or new blocks is written anew, and the seams between them keep
// what stood there in the file wherever that keeps the blocks apart as they are.

/** A list written next to the blocks being written: its family, its marker, and (after) the list that must avoid it. */
export interface ListContext {
  family: string;
  marker: string;
  last?: Node;
}

export type WriteNodes = (
  doc: Node,
  from: number,
  to: number,
  before: ListContext | null,
  after: ListContext | null,
) => { text: string; lastMarker?: string };

interface Unit {
  from: number;
  to: number;
  /** Set while the unit is written from its source. */
  source: BlockSource | null;
  text: string;
}

const LISTS = new Set(["bullet_list", "ordered_list", "task_list"]);

/** Bullet and task lists share their markers, so they are one family. */
export function listFamily(node: Node): string {
  return node.type.name === "ordered_list" ? "ordered" : "bullet";
}

/** Whether these children of the document, from `at` on, are the nodes a source was read as. */
function stillRead(doc: Node, at: number, source: BlockSource): boolean {
  if (at + source.nodes.length > doc.childCount) return false;
  return source.nodes.every((node, i) => doc.child(at + i) === node);
}

/** A block equal to the one read at `source` (typing taken back, an undone edit): it is that block still. */
const copyOf = (node: Node, source: BlockSource | null | undefined): source is BlockSource =>
  source !== null && source !== undefined && source.nodes.length === 1 && source.nodes[0].eq(node);

function units(doc: Node): Unit[] {
  const out: Unit[] = [];
  for (let i = 0; i < doc.childCount; ) {
    const node = doc.child(i);
    const last = out[out.length - 1];
    let source = sourceOf(doc, node);
    if (!(source && source.nodes[0] === node && stillRead(doc, i, source))) source = copyOf(node, last?.source?.next) ? last!.source!.next! : undefined;
    if (source) {
      out.push({ from: i, to: i + source.nodes.length, source, text: source.text });
      i += source.nodes.length;
      continue;
    }
    if (last && !last.source) last.to = i + 1;
    else out.push({ from: i, to: i + 1, source: null, text: "" });
    i++;
  }
  // Copies of read blocks found from the block after them.
  for (let k = out.length - 1; k > 0; k--) {
    const [unit, next] = [out[k - 1], out[k]];
    if (unit.source || !copyOf(doc.child(unit.to - 1), next.source?.prev)) continue;
    const source = next.source!.prev!;
    out.splice(k, 0, { from: unit.to - 1, to: unit.to, source, text: source.text });
    if (unit.to - 1 === unit.from) out.splice(k - 1, 1);
    else unit.to--;
    k++;
  }
  return out;
}

/** Turns a unit into one written anew, joined with the runs written anew beside it. */
function rewrite(list: Unit[], k: number): void {
  list[k].source = null;
  if (k + 1 < list.length && !list[k + 1].source) {
    list[k].to = list[k + 1].to;
    list.splice(k + 1, 1);
  }
  if (k > 0 && !list[k - 1].source) {
    list[k - 1].to = list[k].to;
    list.splice(k, 1);
  }
}

function sourceMarker(source: BlockSource, node: Node): string {
  const found = node.type.name === "ordered_list" ? /^[ \t]*\d+([.)])/.exec(source.text) : /^[ \t]*([-*+])/.exec(source.text);
  return found?.[1] ?? "";
}

/** The list a source unit is, if it is one. */
function sourceList(doc: Node, unit: Unit): ListContext | null {
  if (!unit.source || unit.to - unit.from !== 1) return null;
  const node = doc.child(unit.from);
  if (!LISTS.has(node.type.name)) return null;
  return { family: listFamily(node), marker: sourceMarker(unit.source, node) };
}

const adjacentInSource = (u: Unit, v: Unit) => u.source !== null && v.source !== null && u.source.next === v.source;

/**
 * Source units that would not read back as themselves next to their new neighbours are written
 * anew: a fence or formula left open at the end of the file that now has blocks after it, an
 * indented block after a list (it would join the list's last item), and a list right after a list
 * of its family with the same marker (the two would merge).
 */
function rewriteMisfits(doc: Node, list: Unit[]): void {
  for (let again = true; again; ) {
    again = false;
    for (let k = 0; k + 1 < list.length && !again; k++) {
      const [u, v] = [list[k], list[k + 1]];
      if (adjacentInSource(u, v)) continue;
      if (u.source?.open) {
        rewrite(list, k);
        again = true;
      } else if (v.source) {
        const last = doc.child(u.to - 1);
        const before = sourceList(doc, u);
        const after = sourceList(doc, v);
        const indented = LISTS.has(last.type.name) && /^[ \t]/.test(v.source.text);
        if (indented || (before && after && before.family === after.family && before.marker === after.marker)) {
          rewrite(list, k + 1);
          again = true;
        }
      }
    }
  }
}

const BLANK_LINE = /(?:\r\n|\r(?!\n)|\n)[ \t]*(?:\r\n|\r(?!\n)|\n)/;
const LEAVES = new Set(["paragraph", "heading", "code_block", "math_block"]);

/**
 * Whether a block written anew can stand without a blank line where a block of its type stood in
 * the file: leaves always can (their first and last lines behave as before); a list after an
 * unchanged block when it still starts as one that breaks into a paragraph.
 */
function standsWithoutBlank(node: Node, stoodThere: string | null, after: boolean): boolean {
  if (node.type.name !== stoodThere) return false;
  if (LEAVES.has(node.type.name)) return true;
  if (!after || !LISTS.has(node.type.name)) return false;
  if (node.type.name === "ordered_list" && node.attrs.order !== 1) return false;
  const first = node.firstChild?.firstChild;
  return first?.type.name === "paragraph" && first.content.size > 0;
}

function gap(doc: Node, u: Unit, v: Unit, eol: string): string {
  if (adjacentInSource(u, v)) return u.source!.after!;
  const kept = u.source?.after ?? v.source?.before ?? null;
  if (kept === null) return eol + eol;
  if (BLANK_LINE.test(kept)) return kept;
  if (u.source && !v.source && standsWithoutBlank(doc.child(v.from), u.source.nextType, true)) return kept;
  if (v.source && !u.source && standsWithoutBlank(doc.child(u.to - 1), v.source.prevType, false)) return kept;
  return eol + eol;
}

export function assemble(doc: Node, writeNodes: WriteNodes): string {
  const eol: string = doc.attrs.lineEnding || "\n";
  const list = units(doc);
  // A block whose links go through definitions that are gone (or changed) is written anew, with its links inline.
  for (let k = list.length - 1; k >= 0; k--)
    if (list[k].source?.references?.some((link) => !stillLeads(doc, link))) rewrite(list, k);
  rewriteMisfits(doc, list);
  for (let k = 0; k < list.length; k++) {
    const unit = list[k];
    if (unit.source) continue;
    const before = k > 0 ? sourceList(doc, list[k - 1]) : null;
    const next = list[k + 1];
    const lastNode = doc.child(unit.to - 1);
    const after = next ? sourceList(doc, next) : null;
    const { text, lastMarker } = writeNodes(doc, unit.from, unit.to, before, after && { ...after, last: lastNode });
    // An ordered list between two others has no marker left: the one after it is written anew too.
    if (after && LISTS.has(lastNode.type.name) && listFamily(lastNode) === after.family && lastMarker === after.marker) {
      rewrite(list, k + 1);
      k--;
      continue;
    }
    unit.text = eol === "\n" ? text : text.replace(/\n/g, eol);
  }

  const parts: string[] = [doc.attrs.bom ? "\uFEFF" : "", doc.attrs.leading];
  let previous: Unit | null = null;
  for (const unit of list) {
    if (!unit.source && unit.text === "") continue;
    if (previous) parts.push(gap(doc, previous, unit, eol));
    parts.push(unit.text);
    previous = unit;
  }
  parts.push(doc.attrs.trailing);
  return parts.join("");
}

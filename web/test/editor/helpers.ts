import { Node } from "prosemirror-model";
import { TextSelection, type EditorState } from "prosemirror-state";
import { Transform } from "prosemirror-transform";
import { createEditorState, documentSchema, type EditorOptions } from "../../editor";

const { nodes, marks } = documentSchema;
type Child = Node | string;

const kids = (children: Child[]) => children.map((c) => (typeof c === "string" ? documentSchema.text(c) : c));

// Small builders so that fixtures read like the documents they stand for.
export const doc = (...c: Child[]) => nodes.doc.create(null, kids(c));
export const p = (...c: Child[]) => nodes.paragraph.create(null, kids(c));
export const h = (level: number, ...c: Child[]) => nodes.heading.create({ level }, kids(c));
export const blockquote = (...c: Node[]) => nodes.blockquote.create(null, c);
export const hr = () => nodes.horizontal_rule.create();
export const ul = (...items: Node[]) => nodes.bullet_list.create(null, items);
export const ol = (order: number, ...items: Node[]) => nodes.ordered_list.create({ order }, items);
export const li = (...c: Node[]) => nodes.list_item.create(null, c);
export const tasks = (...items: Node[]) => nodes.task_list.create(null, items);
export const task = (checked: boolean, ...c: Node[]) => nodes.task_item.create({ checked }, c);
export const code = (language: string, text: string) => nodes.code_block.create({ language }, text ? documentSchema.text(text) : null);
export const img = (attrs: Record<string, string>) => nodes.image.create(attrs);
export const br = () => nodes.hard_break.create();
export const ref = (id: string) => nodes.footnote_ref.create({ id });
export const def = (id: string, text = "") => nodes.footnote_def.create({ id }, text ? documentSchema.text(text) : null);
export const math = (tex: string) => nodes.math_inline.create({ tex });
export const mathBlock = (tex: string) => nodes.math_block.create({ tex });
export const table = (...rows: Node[]) => nodes.table.create(null, rows);
export const tr = (...cells: Node[]) => nodes.table_row.create(null, cells);
export const th = (alignment: string | null, ...c: Node[]) => nodes.table_header.create({ alignment }, c.length ? c : [p()]);
export const td = (alignment: string | null, ...c: Node[]) => nodes.table_cell.create({ alignment }, c.length ? c : [p()]);
export const marked = (text: string, ...names: (string | [string, Record<string, unknown>])[]) =>
  documentSchema.text(
    text,
    names.map((n) => (typeof n === "string" ? marks[n].create() : marks[n[0]].create(n[1]))),
  );

/** Han characters in order: markup never holds them, so a writer that drops text changes them. */
export const hanSequence = (text: string) => (text.match(/[\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff]/g) ?? []).join("");
/** ASCII words of two or more letters. */
export const asciiWords = (text: string) => new Set(text.match(/[A-Za-z]{2,}/g) ?? []);

/** A seeded generator of numbers (a linear congruential one): the same documents on every run. */
export function seeded(seed: number) {
  let state = seed;
  const next = () => (state = (state * 1103515245 + 12345) % 2147483648) / 2147483648;
  const int = (n: number) => Math.floor(next() * n);
  const pick = <T,>(list: readonly T[]): T => list[int(list.length)];
  return { next, int, pick };
}

/** The same document with no block remembering its source: every block is written anew, as if edited. */
export const rewritten = (node: Node) => Node.fromJSON(documentSchema, node.toJSON());

// Attributes that say how a block was written in the file, not what it holds.
const FORM_ATTRS = new Set(["tight", "bullet", "html", "syntax", "reference", "source", "bom", "lineEnding", "leading", "trailing", "sources"]);

const formless = (json: unknown) =>
  JSON.parse(
    JSON.stringify(json, (key, value) =>
      FORM_ATTRS.has(key) || (key === "attrs" && Object.keys(value).every((name) => FORM_ATTRS.has(name))) ? undefined : value,
    ),
  );

/** A document's JSON without the attributes that only record how it was written. */
export function contentJSON(node: Node): unknown {
  return formless(node.toJSON());
}

/** A display formula's line ending in `$$` is written with a TeX comment after it. */
export const withoutKeptOpen = (tex: string) => tex.replace(/\$\$[ \t]*%[ \t]*$/gm, "$$$$");

// What rewriting a block may change without changing what the text says: how lists and
// definitions were written (markers, blank lines between items); marks on a line break, and blanks at
// the edges of emphasis, strong, strike-through, underline and colour, show nothing and go outside
// them; blanks at the edges of an inline formula mean nothing to TeX and are trimmed, and a
// formula of nothing but blanks is not written; a display formula's line ending in `$$` gets a
// TeX comment; an HTML tag left alone in a paragraph reads as an HTML block.
const SHOWS_ON_BLANKS = new Set(["link", "code"]);

export function normalised(doc: Node): unknown {
  const inline = (block: Node) => {
    const out: unknown[] = [];
    block.forEach((child) => {
      if (child.isText)
        for (const ch of child.text!) {
          const marks = /\s/.test(ch) ? child.marks.filter((m) => SHOWS_ON_BLANKS.has(m.type.name)) : child.marks;
          out.push([ch, marks.map((m) => formless(m.toJSON()))]);
        }
      else if (child.type.name === "hard_break") out.push("break");
      else if (child.type.name === "math_inline") {
        if (child.attrs.tex.trim()) out.push({ tex: child.attrs.tex.trim(), marks: child.marks.map((m) => formless(m.toJSON())) });
      }
      else out.push(contentJSON(child));
    });
    return out;
  };
  const block = (node: Node): unknown => {
    // A tag alone on its line is an HTML block whether it stood in a paragraph or not.
    if (node.type.name === "raw_block") return { type: "raw_block", text: node.attrs.text };
    if (node.type.name === "paragraph" && node.childCount === 1 && node.firstChild!.type.name === "raw_inline")
      return { type: "raw_block", text: node.firstChild!.attrs.text };
    if (node.isTextblock) return { type: node.type.name, attrs: (contentJSON(node) as { attrs?: unknown }).attrs, inline: inline(node) };
    if (node.type.name === "math_block") return { type: "math_block", tex: withoutKeptOpen(node.attrs.tex) };
    const attrs = (contentJSON(node) as { attrs?: unknown }).attrs;
    const content: unknown[] = [];
    node.forEach((child) => content.push(block(child)));
    return { type: node.type.name, attrs, content };
  };
  return block(doc);
}

/**
 * An editor state for `document` with the cursor where a "|" stands in its text (the "|" removed);
 * two of them make a text selection.
 */
export function withCursor(document: Node, options?: EditorOptions): EditorState {
  const marks: number[] = [];
  document.descendants((node, pos) => {
    if (!node.isText) return;
    for (let i = node.text!.indexOf("|"); i >= 0; i = node.text!.indexOf("|", i + 1)) marks.push(pos + i);
  });
  if (marks.length === 0) throw new Error("no | in the document");
  const clean = new Transform(document);
  for (const at of [...marks].reverse()) clean.delete(at, at + 1);
  const state = createEditorState(clean.doc, options);
  const anchor = marks[0];
  const head = marks.length > 1 ? marks[1] - 1 : anchor;
  return state.apply(state.tr.setSelection(TextSelection.create(state.doc, anchor, head)));
}

/** The document and where its cursor is, with "|" marking the cursor (as `withCursor` reads it). */
export function showCursor(state: EditorState): Node {
  const { from, to } = state.selection;
  const tr = state.tr.insertText("|", to);
  if (to !== from) tr.insertText("|", from);
  return tr.doc;
}

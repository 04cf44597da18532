// The commands behind the selection toolbar, the insert menu, the node views and the link box,
// and which of them show as active. Each takes the editor state and may dispatch, like every
// ProseMirror command; the menus decide from `dispatch`-less calls what they offer.
import { toggleMark, wrapIn } from "prosemirror-commands";
import { Fragment, Slice, type Mark, type MarkType, type Node, type NodeType, type ResolvedPos } from "prosemirror-model";
import { liftListItem, wrapInList } from "prosemirror-schema-list";
import { TextSelection, type Command, type EditorState, type Transaction } from "prosemirror-state";
import {
  addColumnAfter,
  addColumnBefore,
  addRowAfter,
  addRowBefore,
  deleteColumn,
  deleteRow,
  deleteTable,
  mergeCells,
  splitCell,
} from "prosemirror-tables";
import { liftTarget } from "prosemirror-transform";
import { documentSchema } from "./schema";

const { nodes, marks } = documentSchema;

// ---- active states ----

/** Any leaf of a non-empty selection carries the mark; for a cursor, the marks it types with. */
export function isMarkActive(state: EditorState, type: MarkType): boolean {
  const { selection } = state;
  if (selection.empty) return Boolean(type.isInSet(state.storedMarks ?? selection.$from.marks()));
  return selection.ranges.some((r) => state.doc.rangeHasMark(r.$from.pos, r.$to.pos, type));
}

/** Depth of the innermost ancestor of `$pos` of this type, or -1. */
function ancestorDepth($pos: ResolvedPos, type: NodeType): number {
  for (let d = $pos.depth; d > 0; d--) if ($pos.node(d).type === type) return d;
  return -1;
}

/** Any ancestor of the selection's start is of this type. */
export function isBlockActive(state: EditorState, type: NodeType): boolean {
  return ancestorDepth(state.selection.$from, type) > 0;
}

/** Level of the heading the selection starts in (the nearest heading ancestor), 0 for none. */
export function headingLevel(state: EditorState): number {
  const d = ancestorDepth(state.selection.$from, nodes.heading);
  return d > 0 ? Number(state.selection.$from.node(d).attrs.level) : 0;
}

/** The selection starts inside a table cell. */
export function inTable(state: EditorState): boolean {
  const { $from } = state.selection;
  return ancestorDepth($from, nodes.table_cell) > 0 || ancestorDepth($from, nodes.table_header) > 0;
}

// ---- marks ----

export const toggleStrong = toggleMark(marks.strong);
export const toggleEm = toggleMark(marks.em);
export const toggleCode = toggleMark(marks.code);
export const toggleUnderline = toggleMark(marks.underline);
export const toggleStrikethrough = toggleMark(marks.strikethrough);

/** The eight text colours of the toolbar. */
export const TEXT_COLORS = [
  { name: "朱", value: "#C94040" },
  { name: "橘", value: "#C46830" },
  { name: "金", value: "#A07C20" },
  { name: "苔", value: "#3D7A58" },
  { name: "靛", value: "#3A70B8" },
  { name: "藤", value: "#6858A8" },
  { name: "玫", value: "#A85E88" },
  { name: "烟", value: "#787470" },
] as const;

const sameColor = (a: string, b: string) => a.replace(/\s+/g, "").toLowerCase() === b.replace(/\s+/g, "").toLowerCase();

function rangeHasColor(doc: Node, from: number, to: number, color: string): boolean {
  let found = false;
  doc.nodesBetween(from, to, (node) => {
    if (found) return false;
    if (node.isInline && node.marks.some((m) => m.type === marks.textColor && sameColor(m.attrs.color, color))) found = true;
    return !found;
  });
  return found;
}

/**
 * Choosing a colour that any part of the selection already has removes every colour from the
 * selection; any other colour replaces the selection's colours.
 */
export function setTextColor(color: string): Command {
  return (state, dispatch) => {
    const { selection } = state;
    const type = marks.textColor;
    if (selection.empty) {
      const current = type.isInSet(state.storedMarks ?? selection.$from.marks());
      if (dispatch) {
        const tr = state.tr.removeStoredMark(type);
        dispatch(current && sameColor(current.attrs.color, color) ? tr : tr.addStoredMark(type.create({ color })));
      }
      return true;
    }
    const had = selection.ranges.some((r) => rangeHasColor(state.doc, r.$from.pos, r.$to.pos, color));
    if (dispatch) {
      const tr = state.tr;
      for (const { $from, $to } of selection.ranges) {
        tr.removeMark($from.pos, $to.pos, type);
        if (!had) tr.addMark($from.pos, $to.pos, type.create({ color }));
      }
      dispatch(tr.scrollIntoView());
    }
    return true;
  };
}

// ---- block types ----

/**
 * Turns the text block at `pos` into `type`. Line breaks survive the change: a code block's
 * newlines become hard breaks and back (both are one position wide, so positions keep their place).
 */
function retype(tr: Transaction, pos: number, type: NodeType, attrs: Record<string, unknown> | null): void {
  const node = tr.doc.nodeAt(pos)!;
  const fromCode = Boolean(node.type.spec.code) && !type.spec.code;
  if (type.spec.code && !node.type.spec.code)
    node.forEach((child, offset) => {
      if (child.type === nodes.hard_break) tr.replaceWith(pos + 1 + offset, pos + 2 + offset, documentSchema.text("\n"));
    });
  tr.clearIncompatible(pos, type);
  tr.setNodeMarkup(pos, type, attrs);
  if (fromCode)
    node.forEach((child, offset) => {
      if (!child.isText) return;
      for (let i = child.text!.indexOf("\n"); i >= 0; i = child.text!.indexOf("\n", i + 1))
        tr.replaceWith(pos + 1 + offset + i, pos + 2 + offset + i, nodes.hard_break.create());
    });
}

/** The text blocks the selection touches that may become `type` (never footnote definitions). */
function retypeable(state: EditorState, type: NodeType, attrs: Record<string, unknown> | null): number[] {
  const found: number[] = [];
  const { from, to } = state.selection;
  state.doc.nodesBetween(from, to, (node, pos) => {
    if (!node.isTextblock) return true;
    if (node.type === nodes.footnote_def || node.hasMarkup(type, attrs ?? undefined)) return false;
    const $pos = state.doc.resolve(pos);
    if ($pos.parent.canReplaceWith($pos.index(), $pos.index() + 1, type)) found.push(pos);
    return false;
  });
  return found;
}

function setTextblocks(type: NodeType, attrs: Record<string, unknown> | null): Command {
  return (state, dispatch) => {
    const targets = retypeable(state, type, attrs);
    if (targets.length === 0) return false;
    if (dispatch) {
      const tr = state.tr;
      for (const pos of targets) retype(tr, pos, type, attrs);
      dispatch(tr.scrollIntoView());
    }
    return true;
  };
}

/** Level 1 to 6 makes a heading, 0 a paragraph. */
export function setHeading(level: number): Command {
  return level === 0 ? setTextblocks(nodes.paragraph, null) : setTextblocks(nodes.heading, { level });
}

export const toggleBlockquote: Command = (state, dispatch) => {
  const { $from, $to } = state.selection;
  if (ancestorDepth($from, nodes.blockquote) < 0) return wrapIn(nodes.blockquote)(state, dispatch);
  const range = $from.blockRange($to, (node) => node.type === nodes.blockquote);
  const target = range && liftTarget(range);
  if (range == null || target == null) return false;
  dispatch?.(state.tr.lift(range, target).scrollIntoView());
  return true;
};

export const toggleCodeBlock: Command = (state, dispatch) =>
  isBlockActive(state, nodes.code_block) ? setTextblocks(nodes.paragraph, null)(state, dispatch) : setTextblocks(nodes.code_block, null)(state, dispatch);

export type ListKind = "bullet" | "ordered" | "task";

const LISTS: Record<ListKind, { list: NodeType; item: NodeType }> = {
  bullet: { list: nodes.bullet_list, item: nodes.list_item },
  ordered: { list: nodes.ordered_list, item: nodes.list_item },
  task: { list: nodes.task_list, item: nodes.task_item },
};

export function isListActive(state: EditorState, kind: ListKind): boolean {
  return isBlockActive(state, LISTS[kind].list);
}

/** Inside a list of that kind at any depth: lift the item out; else wrap in that kind of list. */
export function toggleList(kind: ListKind): Command {
  const { list, item } = LISTS[kind];
  return (state, dispatch) => (isBlockActive(state, list) ? liftListItem(item)(state, dispatch) : wrapInList(list)(state, dispatch));
}

export function toggleTaskChecked(pos: number): Command {
  return (state, dispatch) => {
    const node = state.doc.nodeAt(pos);
    if (node?.type !== nodes.task_item) return false;
    dispatch?.(state.tr.setNodeAttribute(pos, "checked", !node.attrs.checked));
    return true;
  };
}

// ---- links ----

/** The link at the cursor, or the first link on any text of the selection. */
export function linkAtSelection(state: EditorState): Mark | null {
  const { $from, from, to, empty } = state.selection;
  if (empty) return marks.link.isInSet(state.storedMarks ?? $from.marks()) ?? null;
  let found: Mark | null = null;
  state.doc.nodesBetween(from, to, (node) => {
    found ??= marks.link.isInSet(node.marks) ?? null;
    return !found;
  });
  return found;
}

/** Replaces the links in the selection by one to `href` (no title); an empty address only removes them. */
export function setLink(href: string): Command {
  return (state, dispatch) => {
    const { from, to, empty } = state.selection;
    if (empty) return false;
    if (dispatch) {
      const tr = state.tr.removeMark(from, to, marks.link);
      const target = href.trim();
      if (target) tr.addMark(from, to, marks.link.create({ href: target, title: null }));
      dispatch(tr.scrollIntoView());
    }
    return true;
  };
}

/** Inserts the address itself as linked text at the cursor. */
export function insertLinkText(href: string): Command {
  return (state, dispatch) => {
    const target = href.trim();
    if (!target) return false;
    dispatch?.(state.tr.replaceSelectionWith(documentSchema.text(target, [marks.link.create({ href: target, title: null })]), false).scrollIntoView());
    return true;
  };
}

/** The link box: links the selection, or inserts the address as linked text; an empty address does nothing. */
export function confirmLinkBox(href: string): Command {
  return (state, dispatch) => {
    if (!href.trim()) return false;
    return state.selection.empty ? insertLinkText(href)(state, dispatch) : setLink(href)(state, dispatch);
  };
}

// ---- images ----

export interface ImageAttrs {
  src: string;
  title?: string;
  width?: string;
}

/** Inserts an image in place of the selection, or gives the image at `pos` a new source. */
export function insertOrReplaceImage(attrs: ImageAttrs, pos: number | null = null): Command {
  return (state, dispatch) => {
    if (pos === null) {
      dispatch?.(state.tr.replaceSelectionWith(nodes.image.create(attrs)).scrollIntoView());
      return true;
    }
    if (state.doc.nodeAt(pos)?.type !== nodes.image) return false;
    dispatch?.(state.tr.setNodeAttribute(pos, "src", attrs.src));
    return true;
  };
}

export function setImageWidth(pos: number, width: string): Command {
  return (state, dispatch) => {
    if (state.doc.nodeAt(pos)?.type !== nodes.image) return false;
    dispatch?.(state.tr.setNodeAttribute(pos, "width", width));
    return true;
  };
}

/** Removes the node at `pos` if it is of `type` (images, code blocks, formulas, the table of contents). */
export function deleteNodeAt(pos: number, type: NodeType): Command {
  return (state, dispatch) => {
    const node = state.doc.nodeAt(pos);
    if (node?.type !== type) return false;
    dispatch?.(state.tr.delete(pos, pos + node.nodeSize).scrollIntoView());
    return true;
  };
}

export const deleteImage = (pos: number) => deleteNodeAt(pos, nodes.image);

// ---- tables ----

export const TABLE_MAX = 20;
export const clampTableSize = (n: number) => Math.min(TABLE_MAX, Math.max(1, Math.round(Number.isFinite(n) ? n : 1)));

/** A table of `rows` × `cols` (each 1 to 20): a header row, then body rows, every cell an empty paragraph. */
export function insertTable(rows: number, cols: number): Command {
  return (state, dispatch) => {
    const r = clampTableSize(rows);
    const c = clampTableSize(cols);
    const row = (cell: NodeType) => nodes.table_row.create(null, Array.from({ length: c }, () => cell.create(null, nodes.paragraph.create())));
    const table = nodes.table.create(null, [row(nodes.table_header), ...Array.from({ length: r - 1 }, () => row(nodes.table_cell))]);
    if (dispatch) {
      const tr = state.tr.replaceSelectionWith(table);
      // The cursor goes into the first header cell of the new table.
      const start = tr.mapping.map(state.selection.from, -1);
      dispatch(tr.setSelection(TextSelection.near(tr.doc.resolve(Math.min(start + 3, tr.doc.content.size)))).scrollIntoView());
    }
    return true;
  };
}

/** Row, column and cell commands; one that would remove the whole table does nothing. */
export const tableCommands = {
  addRowBefore,
  addRowAfter,
  deleteRow,
  addColumnBefore,
  addColumnAfter,
  deleteColumn,
  mergeCells,
  splitCell,
  deleteTable,
} satisfies Record<string, Command>;

// ---- inserted nodes ----

export const insertHorizontalRule: Command = (state, dispatch) => {
  dispatch?.(state.tr.replaceSelectionWith(nodes.horizontal_rule.create()).scrollIntoView());
  return true;
};

export const insertInlineMath: Command = (state, dispatch) => {
  dispatch?.(state.tr.replaceSelectionWith(nodes.math_inline.create({ tex: "" })).scrollIntoView());
  return true;
};

/** Refused inside table cells: a display formula cannot be written into a Markdown table row. */
export const insertDisplayMath: Command = (state, dispatch) => {
  if (inTable(state)) return false;
  dispatch?.(state.tr.replaceSelectionWith(nodes.math_block.create({ tex: "" })).scrollIntoView());
  return true;
};

export function hasTableOfContents(doc: Node): boolean {
  let found = false;
  doc.descendants((node) => {
    if (found || node.type === nodes.toc) found = true;
    return !found && !node.isTextblock;
  });
  return found;
}

/** Refused when the document already has one. */
export const insertTableOfContents: Command = (state, dispatch) => {
  if (hasTableOfContents(state.doc)) return false;
  dispatch?.(state.tr.replaceSelectionWith(nodes.toc.create()).scrollIntoView());
  return true;
};

/** A reference numbered one above the largest numeric one; the footnote plugin then adds its definition. */
export const insertFootnote: Command = (state, dispatch) => {
  let largest = 0;
  state.doc.descendants((node) => {
    if (node.type === nodes.footnote_ref && /^\d+$/.test(node.attrs.id)) largest = Math.max(largest, Number(node.attrs.id));
    return !node.isAtom;
  });
  dispatch?.(state.tr.replaceSelectionWith(nodes.footnote_ref.create({ id: String(largest + 1) })).scrollIntoView());
  return true;
};

// ---- plain text ----

/** Inserts text after the selection, leaving the selected text in place: lines become paragraphs. */
export function pasteAsPlainText(text: string): Command {
  return (state, dispatch) => {
    if (!text) return false;
    if (dispatch) {
      const at = state.selection.to;
      const $at = state.doc.resolve(at);
      const tr = state.tr;
      const lines = text.replace(/\r\n?/g, "\n").split("\n");
      if ($at.parent.type.spec.code || lines.length === 1) tr.insertText(lines.join("\n"), at);
      else {
        const paragraphs = lines.map((line) => nodes.paragraph.create(null, line ? documentSchema.text(line) : null));
        tr.replace(at, at, new Slice(Fragment.from(paragraphs), 1, 1));
      }
      const end = tr.mapping.map(at, 1);
      dispatch(tr.setSelection(TextSelection.near(tr.doc.resolve(end), -1)).scrollIntoView());
    }
    return true;
  };
}

/** The selection's text with a line break between blocks (and for hard breaks), trimmed. */
export function selectionPlainText(state: EditorState): string {
  const { from, to } = state.selection;
  return state.doc.textBetween(from, to, "\n", (leaf) => (leaf.type === nodes.hard_break ? "\n" : "")).trim();
}

// ---- clear formatting ----

const WRAPPERS = new Set<NodeType>([nodes.blockquote, nodes.bullet_list, nodes.ordered_list, nodes.task_list]);
const ITEMS = new Set<NodeType>([nodes.list_item, nodes.task_item]);
// Blocks that cannot become paragraphs; clearing formatting leaves them exactly as they are.
const KEPT = new Set<NodeType>([nodes.table, nodes.math_block, nodes.toc, nodes.footnote_def, nodes.raw_block]);

/** A text block as a plain paragraph; a code block's newlines become hard breaks. */
function asParagraph(node: Node): Node {
  if (node.type === nodes.paragraph) return node;
  if (!node.type.spec.code) return nodes.paragraph.create(null, node.content);
  const parts: Node[] = [];
  node.textContent.split("\n").forEach((line, i) => {
    if (i > 0) parts.push(nodes.hard_break.create());
    if (line) parts.push(documentSchema.text(line));
  });
  return nodes.paragraph.create(null, parts);
}

/**
 * The blocks that replace `node` (at `pos`) once every quote and list touching [from, to) is
 * unwrapped and every text block there is a paragraph. Children outside the range keep their
 * wrapper, split around the unwrapped part.
 */
function flatten(node: Node, pos: number, from: number, to: number): Node[] {
  const touches = pos < to && pos + node.nodeSize > from;
  if (!touches || KEPT.has(node.type)) return [node];
  if (node.isTextblock) return [asParagraph(node)];
  if (!WRAPPERS.has(node.type) && !ITEMS.has(node.type)) return [node];
  const out: Node[] = [];
  let untouched: Node[] = [];
  // An item's own blocks go out bare; a quote's or list's keep a copy of their wrapper.
  const flush = () => {
    if (untouched.length) out.push(...(ITEMS.has(node.type) ? untouched : [node.copy(Fragment.from(untouched))]));
    untouched = [];
  };
  node.forEach((child, offset) => {
    const at = pos + 1 + offset;
    if (at < to && at + child.nodeSize > from) {
      flush();
      out.push(...flatten(child, at, from, to));
    } else untouched.push(child);
  });
  flush();
  return out;
}

function isUnchanged(before: Node, after: Node[]): boolean {
  return after.length === 1 && after[0] === before;
}

/**
 * Removes every mark in the selection, unwraps the quotes and lists in it and makes every other
 * text block a paragraph. Tables, formulas, the table of contents and footnote definitions are
 * skipped, so nothing is lost.
 */
export const clearFormatting: Command = (state, dispatch) => {
  const { from, to, empty } = state.selection;
  if (empty) return false;
  if (!dispatch) return true;
  const tr = state.tr;
  // Marks first, outside kept blocks; positions do not move.
  let markFrom = -1;
  state.doc.nodesBetween(from, to, (node, pos) => {
    if (KEPT.has(node.type)) {
      if (markFrom >= 0 && markFrom < pos) tr.removeMark(markFrom, pos);
      markFrom = pos + node.nodeSize;
      return false;
    }
    if (markFrom < 0) markFrom = Math.max(from, pos);
    return true;
  });
  if (markFrom >= 0 && markFrom < to) tr.removeMark(Math.max(markFrom, from), to);

  // Then structure, one top-level block at a time from the last, so earlier positions hold.
  const doc = tr.doc;
  const blocks: { pos: number; node: Node }[] = [];
  doc.forEach((node, pos) => {
    if (pos < to && pos + node.nodeSize > from) blocks.push({ pos, node });
  });
  for (let i = blocks.length - 1; i >= 0; i--) {
    const { pos, node } = blocks[i];
    const replacement = flatten(node, pos, from, to);
    if (!isUnchanged(node, replacement)) tr.replaceWith(pos, pos + node.nodeSize, replacement);
  }
  if (tr.docChanged) {
    const start = tr.mapping.map(from, -1);
    const end = tr.mapping.map(to, 1);
    tr.setSelection(TextSelection.between(tr.doc.resolve(start), tr.doc.resolve(end)));
  }
  dispatch(tr.scrollIntoView());
  return true;
};

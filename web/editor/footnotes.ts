import type { Node } from "prosemirror-model";
import { Plugin, PluginKey, type EditorState, type Transaction } from "prosemirror-state";
import { touchesNodes } from "./touchedNodes";

// Invariant: the ids of the references in document order equal the ids of the top-level
// definitions in document order. Checking it needs a walk over the whole document, so it runs
// only when a change touched a footnote node (or the document was loaded out of order), never
// on ordinary typing.

export const footnoteKey = new PluginKey<boolean>("footnote");

const isFootnote = (node: Node) => node.type.name === "footnote_ref" || node.type.name === "footnote_def";

interface FootnoteLayout {
  refs: { pos: number; id: string }[];
  defs: { pos: number; node: Node }[];
}

function layout(doc: Node): FootnoteLayout {
  const refs: FootnoteLayout["refs"] = [];
  const defs: FootnoteLayout["defs"] = [];
  doc.forEach((child, offset) => {
    if (child.type.name === "footnote_def") {
      defs.push({ pos: offset, node: child });
      return;
    }
    if (child.isAtom) return;
    child.descendants((node, pos) => {
      if (node.type.name === "footnote_ref") refs.push({ pos: offset + 1 + pos, id: node.attrs.id });
      return !node.isAtom;
    });
  });
  return { refs, defs };
}

export function footnotesInOrder(doc: Node): boolean {
  const { refs, defs } = layout(doc);
  return refs.length === defs.length && refs.every((ref, i) => ref.id === defs[i].node.attrs.id);
}

/** Whether a transaction may have added, removed, moved or renamed a footnote node. */
export const touchesFootnotes = (tr: Transaction): boolean => touchesNodes(tr, isFootnote);

/**
 * The transaction that renumbers references 1..n and rewrites the definitions at the end. A
 * definition whose reference keeps its number stays the very node it was, so that it is still
 * written as the file had it; new definitions take the form the document's definitions use.
 */
export function syncFootnotes(state: EditorState): Transaction {
  const { schema, doc } = state;
  const { refs, defs } = layout(doc);
  const tr = state.tr;
  const olds = new Map<string, Node>();
  for (const def of defs) if (!olds.has(def.node.attrs.id)) olds.set(def.node.attrs.id, def.node);
  const syntax = defs[0]?.node.attrs.syntax ?? "html";

  refs.forEach((ref, i) => {
    const id = String(i + 1);
    if (ref.id !== id) tr.setNodeAttribute(ref.pos, "id", id);
  });
  const reused = new Set<Node>();
  const fresh = refs.map((ref, i) => {
    const id = String(i + 1);
    const old = olds.get(ref.id);
    if (old && old.attrs.id === id && !reused.has(old)) {
      reused.add(old);
      return old;
    }
    const text = old?.textContent;
    const attrs = { id, source: old?.attrs.source ?? null, syntax: old?.attrs.syntax ?? syntax };
    return schema.nodes.footnote_def.create(attrs, text ? schema.text(text) : null);
  });
  // The document must keep a block when it held nothing but definitions.
  if (fresh.length === 0 && defs.length === doc.childCount) fresh.push(schema.nodes.paragraph.create());
  tr.insert(doc.content.size, fresh);
  for (let i = defs.length - 1; i >= 0; i--) tr.delete(defs[i].pos, defs[i].pos + defs[i].node.nodeSize);
  return tr.setMeta("footnoteSync", true);
}

export function footnotePlugin(): Plugin<boolean> {
  return new Plugin<boolean>({
    key: footnoteKey,
    state: {
      // true while the invariant may not hold
      init: (_, state) => !footnotesInOrder(state.doc),
      apply(tr, unsynced, _old, next) {
        if (tr.getMeta("footnoteSync")) return false;
        if (!tr.docChanged) return unsynced;
        if (touchesFootnotes(tr)) return !footnotesInOrder(next.doc);
        return unsynced;
      },
    },
    appendTransaction(trs, _old, next) {
      if (!trs.some((tr) => tr.docChanged) || !footnoteKey.getState(next)) return null;
      return syncFootnotes(next);
    },
  });
}

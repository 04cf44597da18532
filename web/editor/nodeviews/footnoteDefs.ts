// Reaching a footnote's definition from its reference and back. The footnote plugin keeps the
// definitions together at the end of the document, so a definition is found from the end.
import type { Node } from "prosemirror-model";
import type { EditorState, Transaction } from "prosemirror-state";
import { documentSchema } from "../schema";

const { footnote_def: defType, footnote_ref: refType } = documentSchema.nodes;

export function footnoteDefinition(doc: Node, id: string): { pos: number; node: Node } | null {
  let pos = doc.content.size;
  for (let i = doc.childCount - 1; i >= 0; i--) {
    const child = doc.child(i);
    pos -= child.nodeSize;
    if (child.type !== defType) break;
    if (child.attrs.id === id) return { pos, node: child };
  }
  return null;
}

/**
 * Replaces the text of the definition with this id; null when there is none or nothing changes.
 * A definition is one paragraph in the file (a blank line would end it), so line breaks become spaces.
 */
export function setFootnoteText(state: EditorState, id: string, typed: string): Transaction | null {
  const text = typed.replace(/\s*[\r\n]+\s*/g, " ").trim();
  const def = footnoteDefinition(state.doc, id);
  if (!def || def.node.textContent === text) return null;
  const start = def.pos + 1;
  const end = def.pos + def.node.nodeSize - 1;
  return text ? state.tr.replaceWith(start, end, documentSchema.text(text)) : state.tr.delete(start, end);
}

/** Position of the first reference with this id, in document order. */
export function firstReference(doc: Node, id: string): number | null {
  let found: number | null = null;
  doc.descendants((node, pos) => {
    if (found !== null) return false;
    if (node.type === refType && node.attrs.id === id) found = pos;
    return found === null && !node.isAtom;
  });
  return found;
}

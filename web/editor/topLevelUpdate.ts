// ProseMirror redraws a changed document by walking every top-level block and matching it against
// its drawn counterpart. A long document has thousands of them, so each keystroke paid for all of
// them. When nothing but a few blocks changed in place, and no decoration is drawn anywhere, the
// walk over the unchanged ones changes nothing: those few are updated directly instead. Anything
// else (decorations, composition, blocks added, removed or moved, a refused update) takes
// ProseMirror's own way.
import type { Node } from "prosemirror-model";
import { DecorationSet, type EditorView } from "prosemirror-view";

// The parts of ProseMirror's drawn tree (its view descriptions) used here.
interface Desc {
  parent: Desc | null;
  node: Node | null;
  dom: globalThis.Node;
  damage: number;
  outerDeco: readonly unknown[];
  innerDeco: DecorationSet;
  children: Desc[];
  update(node: Node, outerDeco: readonly unknown[], innerDeco: DecorationSet, view: EditorView, pos: number): boolean;
  updateChildren(view: EditorView, pos: number): void;
}

// Damage flags of a description: its list of child elements or its structure was touched in the DOM.
const CHILD_LIST = 2;
const STRUCTURE = 4;

/** Above this many changed blocks, the full walk is no slower. */
const MAX_CHANGED = 8;

const noDecorations: readonly unknown[] = [];

/** The blocks to update, or null when the short way does not apply. */
function changedBlocks(top: Desc, view: EditorView, nodeDesc: Function): number[] | null {
  const doc = top.node!;
  if (view.composing || top.damage & (CHILD_LIST | STRUCTURE) || top.innerDeco !== DecorationSet.empty) return null;
  if (top.children.length !== doc.childCount) return null;
  const changed: number[] = [];
  const blocks = doc.content.content;
  const descs = top.children;
  // Run once per keystroke over thousands of blocks: kept to plain array reads and comparisons.
  for (let i = 0; i < blocks.length; i++) {
    const desc = descs[i];
    const child = blocks[i];
    if (desc.node === child && desc.damage === 0 && desc.innerDeco === DecorationSet.empty && desc.outerDeco.length === 0) continue;
    // An update in place must leave the block's element where it is.
    if (!(desc instanceof nodeDesc) || desc.outerDeco.length || desc.damage & STRUCTURE || !desc.node?.sameMarkup(child)) return null;
    if (changed.push(i) > MAX_CHANGED) return null;
  }
  return changed;
}

let installed = false;

/** Puts the short way into ProseMirror's drawing of the top level; once per page. */
export function installTopLevelUpdate(view: EditorView): void {
  if (installed) return;
  const top = (view as unknown as { docView: Desc }).docView;
  const proto = Object.getPrototypeOf(top) as Desc & { constructor: Function };
  const original = proto.updateChildren;
  installed = true;
  proto.updateChildren = function (this: Desc, view: EditorView, pos: number) {
    const changed = this.parent ? null : changedBlocks(this, view, proto.constructor);
    if (!changed) return original.call(this, view, pos);
    const doc = this.node!;
    let at = 0;
    let index = 0;
    for (const i of changed) {
      for (; index < i; index++) at += doc.child(index).nodeSize;
      const desc = this.children[i];
      const dom = desc.dom;
      const child = doc.child(i);
      // A refused update leaves this block as it was: ProseMirror's own walk then replaces it. One
      // that changed the block's element has that walk put it in place.
      const updated = desc.update(child, noDecorations, DecorationSet.empty, view, pos + at);
      if (desc.dom !== dom) this.damage |= CHILD_LIST;
      if (!updated || desc.dom !== dom) return original.call(this, view, pos);
    }
  };
}

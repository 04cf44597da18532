// Whether a transaction may have added, removed, moved or changed nodes of some kind. Plugins that
// keep an invariant over such nodes check it again only then, never on ordinary typing.
import type { Node } from "prosemirror-model";
import type { Transaction } from "prosemirror-state";
import {
  AddMarkStep,
  AddNodeMarkStep,
  AttrStep,
  RemoveMarkStep,
  RemoveNodeMarkStep,
  ReplaceAroundStep,
  ReplaceStep,
} from "prosemirror-transform";

function sliceHas(content: { descendants: Node["descendants"] }, kind: (node: Node) => boolean): boolean {
  let found = false;
  content.descendants((child) => {
    if (found) return false;
    if (kind(child)) found = true;
    return !found;
  });
  return found;
}

/** An edit wholly inside a node of the kind leaves that node in place; marks touch no node. */
export function touchesNodes(tr: Transaction, kind: (node: Node) => boolean): boolean {
  return tr.steps.some((step, i) => {
    const doc = tr.docs[i];
    if (step instanceof ReplaceStep || step instanceof ReplaceAroundStep) {
      const { from, to } = step as unknown as { from: number; to: number };
      let touched = false;
      if (from < to)
        doc.nodesBetween(from, to, (node, pos) => {
          if (touched) return false;
          if (kind(node) && !(pos < from && pos + node.nodeSize > to)) touched = true;
          return !touched;
        });
      return touched || sliceHas(step.slice.content, kind);
    }
    if (
      step instanceof AddMarkStep ||
      step instanceof RemoveMarkStep ||
      step instanceof AddNodeMarkStep ||
      step instanceof RemoveNodeMarkStep
    )
      return false;
    if (step instanceof AttrStep) {
      const node = doc.nodeAt(step.pos);
      return !node || kind(node);
    }
    return true;
  });
}

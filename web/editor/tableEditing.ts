// prosemirror-tables repairs broken tables after every transaction by comparing the whole top level
// of the document with the one before. A transaction that touched no table part cannot have broken
// one: the repair is then asked with the document unchanged, which skips the walk and keeps the
// rest of its work (the cell selection's upkeep).
import type { Node } from "prosemirror-model";
import { Plugin } from "prosemirror-state";
import { tableEditing } from "prosemirror-tables";
import { touchesNodes } from "./touchedNodes";

const isTablePart = (node: Node) => node.type.spec.tableRole !== undefined;

export function tableEditingPlugin(): Plugin {
  const { spec } = tableEditing();
  const repair = spec.appendTransaction!;
  return new Plugin({
    ...spec,
    appendTransaction: (trs, old, state) => repair(trs, trs.some((tr) => touchesNodes(tr, isTablePart)) ? old : state, state),
  });
}

// The editor's keys: prosemirror-commands' base key map with the writing keys over it.
import { baseKeymap, chainCommands, newlineInCode, toggleMark } from "prosemirror-commands";
import { redo, undo } from "prosemirror-history";
import { keymap } from "prosemirror-keymap";
import type { NodeType, ResolvedPos } from "prosemirror-model";
import { liftListItem, sinkListItem, splitListItem } from "prosemirror-schema-list";
import { Selection, TextSelection, type Command, type EditorState, type Plugin } from "prosemirror-state";
import { TableMap, goToNextCell, isInTable, selectionCell } from "prosemirror-tables";
import { documentSchema } from "./schema";

const { nodes, marks } = documentSchema;

/** Depth of the nearest ancestor of the given type, or -1. */
function depthOf($pos: ResolvedPos, type: NodeType): number {
  for (let d = $pos.depth; d > 0; d--) if ($pos.node(d).type === type) return d;
  return -1;
}

/** (a) Enter in a footnote definition never splits it: the cursor moves past it. */
export const leaveFootnote: Command = (state, dispatch) => {
  const { $head } = state.selection;
  const depth = depthOf($head, nodes.footnote_def);
  if (depth < 0) return false;
  if (dispatch) {
    const after = state.doc.resolve($head.after(depth));
    // Definitions close the document; after the last one the cursor stays at its end.
    const target = Selection.findFrom(after, 1) ?? Selection.near(after, -1);
    dispatch(state.tr.setSelection(target).scrollIntoView());
  }
  return true;
};

/**
 * (b) Enter on an empty last line of a code block (only a line break may follow) drops that line
 * and continues in a new paragraph after the block; in an empty block it just adds the paragraph.
 */
export const leaveCodeBlock: Command = (state, dispatch) => {
  const { $cursor } = state.selection as TextSelection;
  if (!$cursor || $cursor.parent.type !== nodes.code_block) return false;
  const text = $cursor.parent.textContent;
  const offset = $cursor.parentOffset;
  const atLineStart = offset === 0 || text[offset - 1] === "\n";
  const rest = text.slice(offset);
  if (!atLineStart || (rest !== "" && rest !== "\n")) return false;
  if (dispatch) {
    const start = $cursor.start();
    const tr = state.tr.delete(start + Math.max(0, offset - 1), start + text.length);
    const after = tr.mapping.map($cursor.after());
    tr.insert(after, nodes.paragraph.create());
    dispatch(tr.setSelection(TextSelection.create(tr.doc, after + 1)).scrollIntoView());
  }
  return true;
};

/**
 * (c) Enter in a cell of a table's last row adds a paragraph right after the table, every time;
 * (d) in any other cell it moves to the cell below in the same column.
 */
export const enterInTable: Command = (state, dispatch) => {
  if (!isInTable(state)) return false;
  const $cell = selectionCell(state);
  const table = $cell.node(-1);
  const tableStart = $cell.start(-1);
  const map = TableMap.get(table);
  const rect = map.findCell($cell.pos - tableStart);
  if (dispatch) {
    const tr = state.tr;
    if (rect.bottom >= map.height) {
      const after = $cell.after(-1);
      tr.insert(after, nodes.paragraph.create());
      tr.setSelection(TextSelection.create(tr.doc, after + 1));
    } else {
      const below = tableStart + map.map[rect.bottom * map.width + rect.left];
      tr.setSelection(Selection.near(state.doc.resolve(below + 1)));
    }
    dispatch(tr.scrollIntoView());
  }
  return true;
};

/** Shift-Enter: a line break; in code a new line, and nothing where no break may stand. */
export const insertHardBreak: Command = chainCommands(newlineInCode, (state, dispatch) => {
  const { $from, $to } = state.selection;
  if (!$from.parent.canReplaceWith($from.index(), $to.index(), nodes.hard_break)) return true;
  dispatch?.(state.tr.replaceSelectionWith(nodes.hard_break.create()).scrollIntoView());
  return true;
});

/** The list item type the selection sits in most deeply: task or ordinary, whichever is nearer. */
function innermostItem(state: EditorState): NodeType | null {
  const { $from } = state.selection;
  for (let d = $from.depth; d > 0; d--) {
    const type = $from.node(d).type;
    if (type === nodes.list_item || type === nodes.task_item) return type;
  }
  return null;
}

/**
 * Tab and Shift-Tab in a list move the item the cursor is in, never an outer item of another kind.
 * Inside a list the key is kept even when the item cannot move, so the focus stays in the editor.
 */
function moveItem(move: (type: NodeType) => Command): Command {
  return (state, dispatch, view) => {
    const type = innermostItem(state);
    if (!type) return false;
    move(type)(state, dispatch, view);
    return true;
  };
}

/** Tab between cells, where the next cell does not exist the key still stays with the table. */
function inTable(command: Command): Command {
  return (state, dispatch, view) => isInTable(state) && (command(state, dispatch, view) || true);
}

export function editorKeymap(): Plugin {
  return keymap({
    ...baseKeymap,
    Enter: chainCommands(
      leaveFootnote,
      leaveCodeBlock,
      enterInTable,
      splitListItem(nodes.task_item, { checked: false }),
      splitListItem(nodes.list_item),
      baseKeymap.Enter,
    ),
    "Shift-Enter": insertHardBreak,
    Tab: chainCommands(inTable(goToNextCell(1)), moveItem(sinkListItem)),
    "Shift-Tab": chainCommands(inTable(goToNextCell(-1)), moveItem(liftListItem)),
    "Mod-b": toggleMark(marks.strong),
    "Mod-i": toggleMark(marks.em),
    "Mod-`": toggleMark(marks.code),
    "Mod-z": undo,
    "Mod-y": redo,
    "Mod-Shift-z": redo,
  });
}

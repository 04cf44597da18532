import { baseKeymap, chainCommands, exitCode, toggleMark } from "prosemirror-commands";
import { history, redo, undo } from "prosemirror-history";
import { keymap } from "prosemirror-keymap";
import type { Node } from "prosemirror-model";
import { liftListItem, sinkListItem, splitListItem } from "prosemirror-schema-list";
import { EditorState, type Command } from "prosemirror-state";
import { columnResizing, goToNextCell, tableEditing } from "prosemirror-tables";
import { footnotePlugin } from "./footnotes";
import { documentSchema } from "./schema";
import { bubbleToolbar } from "./toolbar/tracker";

const { nodes, marks } = documentSchema;

const insertHardBreak: Command = chainCommands(exitCode, (state, dispatch) => {
  dispatch?.(state.tr.replaceSelectionWith(nodes.hard_break.create()).scrollIntoView());
  return true;
});

function editorKeymap() {
  return keymap({
    "Mod-b": toggleMark(marks.strong),
    "Mod-i": toggleMark(marks.em),
    "Mod-`": toggleMark(marks.code),
    "Mod-z": undo,
    "Mod-y": redo,
    "Mod-Shift-z": redo,
    "Shift-Enter": insertHardBreak,
    Enter: chainCommands(splitListItem(nodes.task_item, { checked: false }), splitListItem(nodes.list_item)),
    Tab: chainCommands(goToNextCell(1), sinkListItem(nodes.task_item), sinkListItem(nodes.list_item)),
    "Shift-Tab": chainCommands(goToNextCell(-1), liftListItem(nodes.task_item), liftListItem(nodes.list_item)),
  });
}

/** A fresh editor state for a document: history, tables, key maps and the footnote invariant. */
export function createEditorState(doc: Node): EditorState {
  return EditorState.create({
    doc,
    plugins: [
      history(),
      columnResizing(),
      tableEditing(),
      editorKeymap(),
      keymap(baseKeymap),
      footnotePlugin(),
      bubbleToolbar(),
    ],
  });
}

// The editor's own paste check, run before any plugin's: a fenced block of code pasted into a code
// block gives that block its code and language instead of the fence lines.
import type { Slice } from "prosemirror-model";
import { TextSelection } from "prosemirror-state";
import { CellSelection } from "prosemirror-tables";
import type { EditorView } from "prosemirror-view";
import { pasteImages } from "./imageUpload";
import { documentSchema } from "./schema";

export interface FencedBlock {
  language: string;
  code: string;
}

/** The language and code of a text that is exactly one fenced code block, or null. */
export function parseFencedBlock(text: string): FencedBlock | null {
  const lines = text.trim().split(/\r?\n/);
  if (lines.length < 2) return null;
  const open = /^(`{3,})([^\s`]*)[ \t]*$/.exec(lines[0]);
  if (!open || lines[lines.length - 1].trim() !== open[1]) return null;
  const body = lines.slice(1, -1);
  // A fence line inside would close the block early: that is more than one block.
  if (body.some((line) => (/^ {0,3}(`{3,})\s*$/.exec(line)?.[1].length ?? 0) >= open[1].length)) return null;
  return { language: open[2], code: body.join("\n") };
}

/**
 * Into an empty code block the pasted block goes whole, language included. A block that already
 * holds code keeps it: the pasted code goes in at the cursor, and the language is taken only when
 * the block has none.
 */
function pasteFencedCode(view: EditorView, event: ClipboardEvent): boolean {
  const { $from, $to } = view.state.selection;
  if ($from.parent.type !== documentSchema.nodes.code_block || !$from.sameParent($to)) return false;
  const block = parseFencedBlock(event.clipboardData?.getData("text/plain") ?? "");
  if (!block) return false;
  const code = $from.parent;
  const tr = view.state.tr;
  if (code.content.size === 0) {
    const created = documentSchema.nodes.code_block.create(
      { ...code.attrs, language: block.language },
      block.code ? documentSchema.text(block.code) : null,
    );
    tr.replaceWith($from.before(), $from.after(), created);
    tr.setSelection(TextSelection.create(tr.doc, $from.before() + 1 + block.code.length));
  } else {
    if (block.code) tr.insertText(block.code);
    else tr.deleteSelection();
    if (!code.attrs.language && block.language) tr.setNodeAttribute($from.before(), "language", block.language);
  }
  view.dispatch(tr.scrollIntoView());
  return true;
}

export function handleEditorPaste(view: EditorView, event: ClipboardEvent, _slice: Slice): boolean {
  if (pasteFencedCode(view, event)) return true;
  // Table editing would fill selected cells with the paste's (empty) content: files go to the
  // picture upload first, which keeps the cells.
  if (view.state.selection instanceof CellSelection && (event.clipboardData?.files.length ?? 0) > 0) {
    return pasteImages(view, event);
  }
  return false;
}

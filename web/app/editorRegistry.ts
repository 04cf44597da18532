// Per-slot callbacks that each mounted editor registers, so code outside the editor can rebuild, save
// or reach it without holding a reference.
import type { EditorView } from "prosemirror-view";

type Slot = number;

export const reinitCallbacks = new Map<Slot, () => void>();
export const reconfigureCallbacks = new Map<Slot, () => void>();
export const viewGetters = new Map<Slot, () => EditorView | null>();
export const flushers = new Map<Slot, () => Promise<boolean>>();
const markdownGetters = new Map<Slot, () => string | null>();
const releasers = new Map<Slot, () => void>();
const focusers = new Map<Slot, () => void>();

export interface EditorRegistration {
  reinit: () => void;
  reconfigure: () => void;
  getView: () => EditorView | null;
  /** Saves a dirty document at once; false when its write failed. */
  flush: () => Promise<boolean>;
  /** The document as Markdown; null once the editor is gone. */
  markdown: () => string | null;
  /** Its file is gone: nothing more is written to it; text not yet written goes to the file's history. */
  release?: () => void;
  /** Puts the keyboard in the editor, once the document its slot shows has loaded. */
  focus?: () => void;
}

export function registerEditor(slot: Slot, callbacks: EditorRegistration): () => void {
  reinitCallbacks.set(slot, callbacks.reinit);
  reconfigureCallbacks.set(slot, callbacks.reconfigure);
  viewGetters.set(slot, callbacks.getView);
  flushers.set(slot, callbacks.flush);
  markdownGetters.set(slot, callbacks.markdown);
  if (callbacks.release) releasers.set(slot, callbacks.release);
  if (callbacks.focus) focusers.set(slot, callbacks.focus);
  return () => {
    // Only remove our own entries: a remounted editor may already have replaced them.
    if (reinitCallbacks.get(slot) === callbacks.reinit) reinitCallbacks.delete(slot);
    if (reconfigureCallbacks.get(slot) === callbacks.reconfigure) reconfigureCallbacks.delete(slot);
    if (viewGetters.get(slot) === callbacks.getView) viewGetters.delete(slot);
    if (flushers.get(slot) === callbacks.flush) flushers.delete(slot);
    if (markdownGetters.get(slot) === callbacks.markdown) markdownGetters.delete(slot);
    if (releasers.get(slot) === callbacks.release) releasers.delete(slot);
    if (focusers.get(slot) === callbacks.focus) focusers.delete(slot);
  };
}

function runAll(callbacks: Map<Slot, () => void>, what: string): void {
  for (const [slot, callback] of [...callbacks]) {
    try {
      callback();
    } catch (err) {
      console.error(`${what} failed for panel ${slot}`, err);
    }
  }
}

export function reinitAllEditors(): void {
  runAll(reinitCallbacks, "reinit");
}

export function reconfigureAllEditors(): void {
  runAll(reconfigureCallbacks, "reconfigure");
}

/** Saves every dirty editor, one after the other; false when any of them could not be written. */
export async function flushAllEditors(): Promise<boolean> {
  let saved = true;
  for (const [slot, flush] of [...flushers]) {
    try {
      if (!(await flush())) saved = false;
    } catch (err) {
      console.error(`flush failed for panel ${slot}`, err);
      saved = false;
    }
  }
  return saved;
}

export function getEditorViewByIdx(slot: Slot): EditorView | null {
  return viewGetters.get(slot)?.() ?? null;
}

/** The slot's document as Markdown, without loading the editor's code where no editor is shown. */
export function getEditorMarkdownByIdx(slot: Slot): string | null {
  return markdownGetters.get(slot)?.() ?? null;
}

/** The slot's file was deleted: its editor stops writing to it, keeping what it had not written. */
export function releaseEditorFile(slot: Slot): void {
  releasers.get(slot)?.();
}

/** The keyboard goes to the slot's editor (after its document has loaded). */
export function focusEditor(slot: Slot): void {
  focusers.get(slot)?.();
}

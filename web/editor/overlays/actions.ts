// What the floating controls share: running a command on their view, and telling the writer when
// something they asked for failed.
import type { Command } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { useToastStore } from "../../app/stores/toastStore";

export function runCommand(view: EditorView, command: Command): boolean {
  return command(view.state, view.dispatch, view);
}

export function showError(message: string): void {
  useToastStore.getState().show(message, "err");
}

/** The host's error text, or whatever was thrown, as one line for a toast. */
export function reason(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

export async function copyText(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch (err) {
    showError(`复制失败：${reason(err)}`);
    return false;
  }
}

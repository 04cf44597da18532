// The export panel's action: the chosen card's export of the focused editor's document as it is now,
// unsaved edits included. Every outcome ends in the footer message.
import { getEditorViewByIdx } from "../../app/editorRegistry";
import { usePanelStore } from "../../app/stores/panelStore";
import { useVaultStore } from "../../app/stores/vaultStore";
import { errorText } from "../../app/transport";
import { cardExporters, type ExportInputs } from "../cardExporters";
import { useExportPanelState } from "./panelState";
import { cardOf, type CardId } from "./sections";

export const NO_EDITOR = "未找到编辑器";

/** What an export starts from; null while no editor shows a document. */
export function currentInputs(): ExportInputs | null {
  const { focusedPanel, activeFile, wordCountStats } = usePanelStore.getState();
  const view = getEditorViewByIdx(focusedPanel);
  if (!view) return null;
  return {
    doc: view.state.doc,
    title: activeFile?.title ?? "document",
    vaultRoot: useVaultStore.getState().current?.path ?? "",
    stats: wordCountStats,
  };
}

/**
 * An error object reads as its name, a colon and its message (images show the message alone); a
 * host error is its own text.
 */
function failureText(err: unknown, card: CardId): string {
  if (!(err instanceof Error)) return errorText(err);
  const kind = cardOf(card).kind;
  return kind === "long" || kind === "cards" ? err.message : String(err);
}

export async function runCardExport(card: CardId): Promise<void> {
  const ui = useExportPanelState.getState();
  const inputs = currentInputs();
  if (!inputs) return ui.setMessage({ text: NO_EDITOR, tone: "err" });
  const exporter = cardExporters[card];
  ui.setBusy(true);
  try {
    const done = await exporter(inputs, (text) => ui.setMessage(text === null ? null : { text, tone: "progress" }));
    if (done !== null) ui.setMessage({ text: done, tone: "ok" });
  } catch (err) {
    console.error(`export ${card} failed`, err);
    ui.setMessage({ text: failureText(err, card), tone: "err" });
  } finally {
    ui.setBusy(false);
  }
}

// Text whose write failed after its editor moved on to another file exists nowhere else; it is
// kept as a snapshot in the file's history, where the writer can restore it.
import { documentStats, parseMarkdown } from "../editor";
import type { DocFile } from "./documentLife";
import { baseName } from "./paths";
import { platform } from "./platform";
import { useHistoryStore } from "./stores/historyStore";
import { usePanelStore } from "./stores/panelStore";
import { useToastStore } from "./stores/toastStore";

export const STRANDED_LABEL = "未能保存的修改";
export const STRANDED_TOAST_MS = 8000;

export async function keepStrandedText(file: DocFile, text: string): Promise<void> {
  const name = baseName(file.path);
  const toast = useToastStore.getState();
  // The vault open now may already be another one: the file's own vault decides.
  if (file.inVault) {
    try {
      const chars = documentStats(parseMarkdown(text), "").chars;
      await platform.history.saveSnapshot(file.vaultRoot, file.path, text, STRANDED_LABEL, chars);
      toast.show(`「${name}」保存失败，修改已存入历史版本`, "err", STRANDED_TOAST_MS);
      if (usePanelStore.getState().activeFile?.path === file.path) {
        await useHistoryStore.getState().load(file.vaultRoot, file.path);
      }
      return;
    } catch (err) {
      console.error("keeping the unsaved text failed", file.path, err);
    }
  }
  toast.show(`「${name}」保存失败，修改未能保留`, "err", STRANDED_TOAST_MS);
}

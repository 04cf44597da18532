// Files changed on disk by someone else: reload the clean panels that show them.
import { getEditorMarkdownByIdx } from "./editorRegistry";
import { platform } from "./platform";
import { pathKey, resolvePath } from "./paths";
import { isSelfWrite } from "./selfWriteGuard";
import { usePanelStore, type Slot } from "./stores/panelStore";

/** The slot showing `path` (main panel first), ignoring empty and read-only slots. */
export function findPanelShowing(vaultRoot: string, path: string): Slot | null {
  const key = pathKey(path);
  const { panels } = usePanelStore.getState();
  for (const slot of [0, 1] as const) {
    const record = panels[slot];
    if (record && !record.readonly && pathKey(resolvePath(vaultRoot, record.path)) === key) return slot;
  }
  return null;
}

/**
 * One `fs-file-changed` payload, path by path. A dirty panel is never reloaded: the page's own pending
 * write wins. `isTornDown` stops the work once the vault's subscription is gone.
 */
export async function handleFileChanges(vaultRoot: string, paths: string[], isTornDown: () => boolean): Promise<void> {
  for (const path of paths) {
    if (isTornDown()) return;
    if (isSelfWrite(path)) continue;
    const slot = findPanelShowing(vaultRoot, path);
    if (slot === null) continue;
    const record = usePanelStore.getState().panels[slot]!;
    if (record.isDirty) continue;
    let disk: string;
    try {
      disk = await platform.fs.readFile(vaultRoot, record.path);
    } catch {
      continue; // unreadable counts as unchanged
    }
    if (isTornDown()) return;
    const now = usePanelStore.getState().panels[slot];
    if (!now || now.path !== record.path || now.isDirty) continue;
    if (getEditorMarkdownByIdx(slot) === disk) continue;
    usePanelStore.getState().bumpReloadKey(slot);
  }
}

import { useEffect } from "react";
import { ExportSlot } from "./chrome/ExportSlot";
import { Layout } from "./chrome/Layout";
import { MissingVaultDialog } from "./chrome/MissingVaultDialog";
import { Toast } from "./chrome/Toast";
import { UnsavedCloseDialog } from "./chrome/UnsavedCloseDialog";
import { Debouncer } from "./documentLife";
import { reinitAllEditors } from "./editorRegistry";
import { platform, type Unlisten } from "./platform";
import { handleCloseRequest } from "./session";
import { SettingsDialogSlot } from "./slots";
import { useLayoutStore } from "./stores/layoutStore";
import { useSearchStore } from "./stores/searchStore";
import { followCurrentVault } from "./vaultWatch";

export const MOVE_SETTLE_MS = 100;

/** Ctrl+F opens the find panel when it is closed and puts the focus in its search field. */
function onGlobalKey(e: KeyboardEvent) {
  if (!(e.ctrlKey || e.metaKey) || e.altKey || e.key.toLowerCase() !== "f") return;
  e.preventDefault();
  const layout = useLayoutStore.getState();
  if (!layout.rightPanelOpen) layout.toggleRightPanel();
  // The panel is always mounted: a task later it is shown, whether or not a frame has been drawn.
  setTimeout(() => useSearchStore.getState().focusSearchInput?.(), 0);
}

function useHostSubscriptions() {
  useEffect(() => {
    const stopWatching = followCurrentVault();
    const moved = new Debouncer(MOVE_SETTLE_MS, reinitAllEditors);
    const offs: Promise<Unlisten>[] = [
      platform.window.onCloseRequested(handleCloseRequest),
      platform.window.onMoved(() => moved.trigger()),
    ];
    window.addEventListener("keydown", onGlobalKey);
    return () => {
      stopWatching();
      moved.cancel();
      window.removeEventListener("keydown", onGlobalKey);
      for (const off of offs) void off.then((unlisten) => unlisten());
    };
  }, []);
}

export function App() {
  useHostSubscriptions();
  useEffect(() => {
    void platform.window.pageRendered().catch(() => {});
  }, []);
  return (
    <>
      <Layout />
      <MissingVaultDialog />
      <UnsavedCloseDialog />
      <SettingsDialogSlot />
      <Toast />
      <ExportSlot />
    </>
  );
}

// Page-wide dialogs raised from flows outside React (the watcher, boot).
import { create } from "zustand";
import type { VaultRecord } from "./types";

interface AppDialogState {
  missingVault: VaultRecord | null;
  settingsOpen: boolean;
  /** The window was asked to close but a document could not be written. */
  unsavedClose: boolean;
  setUnsavedClose(open: boolean): void;
  setSettingsOpen(open: boolean): void;
  showMissingVault(vault: VaultRecord): void;
  dismissMissingVault(): void;
}

export const useAppDialogs = create<AppDialogState>()((set) => ({
  missingVault: null,
  settingsOpen: false,
  unsavedClose: false,
  setUnsavedClose: (unsavedClose) => set({ unsavedClose }),
  setSettingsOpen: (settingsOpen) => set({ settingsOpen }),
  showMissingVault: (missingVault) => set({ missingVault }),
  dismissMissingVault: () => set({ missingVault: null }),
}));

export const TOO_MANY_FILES_ALERT = "此书架文件过多（超过 5000 个），请选择子文件夹作为书架。";

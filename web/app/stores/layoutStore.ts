import { create } from "zustand";
import { useVaultStore } from "./vaultStore";

export type SidebarTab = "files" | "outline" | "recent";

export interface LayoutState {
  sidebarTab: SidebarTab;
  treeOpen: boolean;
  paneOpen: boolean;
  rightPanelOpen: boolean;
  exportOpen: boolean;
  focusMode: boolean;
  selectView(tab: SidebarTab): void;
  toggleRightPanel(): void;
  toggleFocus(): void;
  forceFullView(): void;
  openExport(): void;
  closeExport(): void;
}

export const useLayoutStore = create<LayoutState>()((set, get) => ({
  sidebarTab: "files",
  treeOpen: true,
  paneOpen: true,
  rightPanelOpen: false,
  exportOpen: false,
  focusMode: false,
  selectView: (tab) => {
    const { focusMode, sidebarTab, treeOpen, paneOpen } = get();
    if (focusMode) {
      set({ focusMode: false, sidebarTab: tab });
      return;
    }
    if (tab === sidebarTab) {
      if (tab === "files") set({ treeOpen: !treeOpen });
      else set({ paneOpen: !paneOpen });
      return;
    }
    if (tab === "files") {
      // With a folder selected the article list is showing; keep the tree as the writer left it.
      const folderSelected = useVaultStore.getState().selectedFolder !== null;
      set({ sidebarTab: tab, treeOpen: folderSelected ? treeOpen : true });
    } else {
      set({ sidebarTab: tab, paneOpen: true });
    }
  },
  toggleRightPanel: () => set({ rightPanelOpen: !get().rightPanelOpen }),
  toggleFocus: () => set({ focusMode: !get().focusMode }),
  forceFullView: () => set({ focusMode: false, sidebarTab: "files", treeOpen: true, paneOpen: true }),
  openExport: () => set({ exportOpen: true }),
  closeExport: () => set({ exportOpen: false }),
}));

export const layoutStore = useLayoutStore;

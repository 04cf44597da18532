import { create } from "zustand";
import { reportFailure } from "../failures";
import { platform } from "../platform";
import { useVaultStore } from "./vaultStore";

export interface PanelRecord {
  path: string;
  title: string;
  isDirty: boolean;
  readonly?: boolean;
}

export type Slot = 0 | 1;

export interface OutlineItem {
  text: string;
  level: number;
  pos: number;
}

export interface WordCountStats {
  words: number;
  chars: number;
  charsNoSpace: number;
  paragraphs: number;
  readingMinutes: number;
  selectedWords: number;
}

export const PANEL_SLIDE_MS = 220;

export interface PanelState {
  panels: [PanelRecord | null, PanelRecord | null];
  focusedPanel: Slot;
  secondPanelClosing: boolean;
  activeFile: PanelRecord | null;
  outlineItems: OutlineItem[];
  scrollToHeading: ((pos: number) => void) | null;
  wordCountStats: WordCountStats | null;
  reloadKeys: [number, number];
  openFile(path: string, title: string, persist?: boolean): void;
  openInNewPanel(path: string, title: string, readonly?: boolean): void;
  closePanel(slot: Slot): void;
  closePanelAnimated(slot: Slot, callback?: () => void): void;
  closeFile(): void;
  setFocusedPanel(slot: Slot): void;
  setDirty(flag: boolean, slot?: Slot): void;
  setOutlineItems(items: OutlineItem[]): void;
  setScrollToHeading(fn: ((pos: number) => void) | null): void;
  setWordCountStats(stats: WordCountStats | null): void;
  bumpReloadKey(slot: Slot): void;
}

type Panels = PanelState["panels"];

/** `activeFile` always follows the focused slot, so every change of panels or focus goes through here. */
function withActive(panels: Panels, focusedPanel: Slot) {
  return { panels, focusedPanel, activeFile: panels[focusedPanel] };
}

function replaceSlot(panels: Panels, slot: Slot, record: PanelRecord | null): Panels {
  const next: Panels = [panels[0], panels[1]];
  next[slot] = record;
  return next;
}

let closeTimer: ReturnType<typeof setTimeout> | null = null;

export const usePanelStore = create<PanelState>()((set, get) => ({
  panels: [null, null],
  focusedPanel: 0,
  secondPanelClosing: false,
  activeFile: null,
  outlineItems: [],
  scrollToHeading: null,
  wordCountStats: null,
  reloadKeys: [0, 0],
  openFile: (path, title, persist = true) => {
    set(withActive(replaceSlot(get().panels, 0, { path, title, isDirty: false }), 0));
    const vault = useVaultStore.getState().current;
    if (persist && vault && vault.kind !== "loose") {
      platform.vault.saveLastSession(vault.path, path).catch((err) => reportFailure("记录上次打开的文档", err));
    }
  },
  openInNewPanel: (path, title, readonly) => {
    if (closeTimer) clearTimeout(closeTimer);
    closeTimer = null;
    const record: PanelRecord = { path, title, isDirty: false };
    if (readonly) record.readonly = true;
    set({ ...withActive(replaceSlot(get().panels, 1, record), 1), secondPanelClosing: false });
  },
  closePanel: (slot) => {
    const panels = replaceSlot(get().panels, slot, null);
    const other: Slot = slot === 0 ? 1 : 0;
    set(withActive(panels, panels[other] ? other : 0));
  },
  closePanelAnimated: (slot, callback) => {
    if (closeTimer) clearTimeout(closeTimer);
    set({ secondPanelClosing: true });
    closeTimer = setTimeout(() => {
      closeTimer = null;
      get().closePanel(slot);
      set({ secondPanelClosing: false });
      callback?.();
    }, PANEL_SLIDE_MS);
  },
  closeFile: () => {
    if (closeTimer) clearTimeout(closeTimer);
    closeTimer = null;
    set({ ...withActive([null, null], 0), secondPanelClosing: false });
  },
  setFocusedPanel: (slot) => {
    if (get().focusedPanel !== slot) set(withActive(get().panels, slot));
  },
  setDirty: (flag, slot = get().focusedPanel) => {
    const record = get().panels[slot];
    if (!record || record.isDirty === flag) return;
    set(withActive(replaceSlot(get().panels, slot, { ...record, isDirty: flag }), get().focusedPanel));
  },
  // Published whenever typing pauses: an outline that did not change leaves the pane alone.
  setOutlineItems: (outlineItems) => {
    const current = get().outlineItems;
    const same =
      current.length === outlineItems.length &&
      current.every((item, i) => item.pos === outlineItems[i].pos && item.level === outlineItems[i].level && item.text === outlineItems[i].text);
    if (!same) set({ outlineItems });
  },
  setScrollToHeading: (scrollToHeading) => set({ scrollToHeading }),
  setWordCountStats: (wordCountStats) => set({ wordCountStats }),
  bumpReloadKey: (slot) => {
    const reloadKeys: [number, number] = [...get().reloadKeys];
    reloadKeys[slot] += 1;
    set({ reloadKeys });
  },
}));

export const panelStore = usePanelStore;

import { create } from "zustand";
import { getEditorMarkdownByIdx } from "../editorRegistry";
import { reportFailure } from "../failures";
import { platform } from "../platform";
import type { HistoryEntry } from "../types";
import { usePanelStore } from "./panelStore";
import { useVaultStore } from "./vaultStore";

export const AUTO_RECORD_GAP_MS = 60_000;

export interface HistoryState {
  entries: HistoryEntry[];
  trash: HistoryEntry[];
  isLoading: boolean;
  load(vaultRoot: string, filePath: string): Promise<void>;
  saveAuto(): Promise<void>;
  /** Lifts the one-minute rule for the next automatic record (used before a restore). */
  resetAutoClock(): void;
}

/** Vault root and file of the active document; none for a loose vault or without an active file. */
export function historyContext(): { vaultRoot: string; filePath: string } | null {
  const vault = useVaultStore.getState().current;
  const active = usePanelStore.getState().activeFile;
  if (!vault || vault.kind === "loose" || !active) return null;
  return { vaultRoot: vault.path, filePath: active.path };
}

/** The focused panel's document as Markdown; none when that panel is empty or a read-only preview. */
export function focusedContent(): string | null {
  const { panels, focusedPanel } = usePanelStore.getState();
  const record = panels[focusedPanel];
  if (!record || record.readonly) return null;
  return getEditorMarkdownByIdx(focusedPanel);
}

let lastAutoRecord = 0;
/** Lists may arrive out of order (another document was opened meanwhile): only the latest counts. */
let loadSeq = 0;

export const useHistoryStore = create<HistoryState>()((set) => ({
  entries: [],
  trash: [],
  isLoading: false,
  load: async (vaultRoot, filePath) => {
    const seq = ++loadSeq;
    set({ isLoading: true });
    try {
      const meta = await platform.history.listHistory(vaultRoot, filePath);
      if (seq === loadSeq) set({ entries: meta?.entries ?? [], trash: meta?.trash ?? [], isLoading: false });
    } catch {
      if (seq === loadSeq) set({ entries: [], trash: [], isLoading: false });
    }
  },
  saveAuto: async () => {
    const now = Date.now();
    if (now - lastAutoRecord < AUTO_RECORD_GAP_MS) return;
    const context = historyContext();
    const content = context ? focusedContent() : null;
    if (!context || content === null) return;
    lastAutoRecord = now;
    const count = usePanelStore.getState().wordCountStats?.chars ?? 0;
    try {
      await platform.history.saveAuto(context.vaultRoot, context.filePath, content, count);
      await useHistoryStore.getState().load(context.vaultRoot, context.filePath);
    } catch (err) {
      reportFailure("自动保存历史版本", err);
    }
  },
  resetAutoClock: () => {
    lastAutoRecord = 0;
  },
}));

export const historyStore = useHistoryStore;

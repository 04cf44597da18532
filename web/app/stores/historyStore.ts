import { create } from "zustand";
import { moveToFront, without } from "../../history/entries";
import { flushers, getEditorMarkdownByIdx } from "../editorRegistry";
import { FAILURE_TOAST_MS, failureMessage, reportFailure } from "../failures";
import { platform } from "../platform";
import { pathKey } from "../paths";
import { writeDocument } from "../selfWriteGuard";
import type { HistoryEntry } from "../types";
import { usePanelStore, type PanelState, type Slot } from "./panelStore";
import { useToastStore } from "./toastStore";
import { useVaultStore } from "./vaultStore";

export const AUTO_RECORD_GAP_MS = 60_000;
export const SNAPSHOT_TITLE_PREFIX = "📷 ";

export interface HistoryState {
  entries: HistoryEntry[];
  trash: HistoryEntry[];
  isLoading: boolean;
  load(vaultRoot: string, filePath: string): Promise<void>;
  /** Empties the lists (no document to show the history of). */
  reset(): void;
  saveManual(label: string): Promise<void>;
  saveAuto(): Promise<void>;
  /** Lifts the one-minute rule for the next automatic record (used before a restore). */
  resetAutoClock(): void;
  deleteSnapshot(id: string): Promise<void>;
  restoreFromTrash(id: string): Promise<void>;
  purgeFromTrash(id: string): Promise<void>;
  openSnapshotInPanel(id: string, label: string | null): Promise<void>;
  restoreSnapshot(id: string): Promise<void>;
}

export interface HistoryContext {
  vaultRoot: string;
  filePath: string;
}

/**
 * The slot showing the document whose history is listed: the focused one, or the main panel while a
 * read-only snapshot preview has the focus (the preview is not a document with a history of its own).
 */
export function historySlot(state: Pick<PanelState, "panels" | "focusedPanel">): Slot | null {
  const focused = state.panels[state.focusedPanel];
  if (focused && !focused.readonly) return state.focusedPanel;
  if (focused && state.panels[0] && !state.panels[0].readonly) return 0;
  return null;
}

/** Vault root and file of the listed document; none for a loose vault or without a document. */
export function historyContext(): HistoryContext | null {
  const vault = useVaultStore.getState().current;
  const panels = usePanelStore.getState();
  const slot = historySlot(panels);
  if (!vault || vault.kind === "loose" || slot === null) return null;
  return { vaultRoot: vault.path, filePath: panels.panels[slot]!.path };
}

/** The focused panel's document as Markdown; none when that panel is empty or a read-only preview. */
export function focusedContent(): string | null {
  const { panels, focusedPanel } = usePanelStore.getState();
  const record = panels[focusedPanel];
  if (!record || record.readonly) return null;
  return getEditorMarkdownByIdx(focusedPanel);
}

function focusedCount(): number {
  return usePanelStore.getState().wordCountStats?.chars ?? 0;
}

let lastAutoRecord = 0;
/** Lists may arrive out of order (another document was opened meanwhile): only the latest counts. */
let loadSeq = 0;
/** The document the lists belong to; a trash move that completes after a switch must not touch another's. */
let listedKey: string | null = null;

const contextKey = (c: HistoryContext) => `${pathKey(c.vaultRoot)}\n${pathKey(c.filePath)}`;

/** A restore that stopped before the document was rewritten; `message` tells the writer why. */
class RestoreStopped extends Error {}

const NOT_RESTORED = "，未恢复此版本";

/**
 * Saves the slot's pending edits, then answers the document's text as it stands on disk: exactly what
 * the restore is about to replace (also when the editor could not load it).
 */
async function textToReplace(slot: Slot, context: HistoryContext): Promise<string> {
  const flush = flushers.get(slot);
  if (flush && !(await flush())) throw new RestoreStopped(`当前内容未能保存${NOT_RESTORED}`);
  try {
    return await platform.fs.readFile(context.vaultRoot, context.filePath);
  } catch (err) {
    throw new RestoreStopped(failureMessage("读取当前文档", err) + NOT_RESTORED);
  }
}

/** The count of a document that may not be the focused one (the statistics are the focused panel's). */
async function countOf(slot: Slot, text: string): Promise<number> {
  if (usePanelStore.getState().focusedPanel === slot) return focusedCount();
  const { documentStats, parseMarkdown } = await import("../../editor");
  return documentStats(parseMarkdown(text), "").chars;
}

async function readSnapshot(context: HistoryContext, id: string): Promise<string> {
  try {
    const path = await platform.history.getSnapshotPath(context.vaultRoot, context.filePath, id);
    return await platform.fs.readFile(context.vaultRoot, path);
  } catch (err) {
    console.error("reading the snapshot failed", id, err);
    throw new RestoreStopped(failureMessage("读取快照", err) + NOT_RESTORED);
  }
}

export const useHistoryStore = create<HistoryState>()((set, get) => {
  /** Runs a trash command, then changes the lists in place if they still belong to its document. */
  async function trashMove(
    run: (c: HistoryContext) => Promise<unknown>,
    change: (s: HistoryState) => Partial<HistoryState>,
  ): Promise<void> {
    const context = historyContext();
    if (!context) return;
    await run(context);
    if (listedKey === contextKey(context)) set(change(get()));
  }

  return {
    entries: [],
    trash: [],
    isLoading: false,
    load: async (vaultRoot, filePath) => {
      const seq = ++loadSeq;
      listedKey = contextKey({ vaultRoot, filePath });
      set({ isLoading: true });
      try {
        const meta = await platform.history.listHistory(vaultRoot, filePath);
        if (seq === loadSeq) set({ entries: meta?.entries ?? [], trash: meta?.trash ?? [], isLoading: false });
      } catch {
        if (seq === loadSeq) set({ entries: [], trash: [], isLoading: false });
      }
    },
    reset: () => {
      loadSeq += 1;
      listedKey = null;
      set({ entries: [], trash: [], isLoading: false });
    },
    saveManual: async (label) => {
      const context = historyContext();
      const content = context ? focusedContent() : null;
      if (!context || content === null) return;
      try {
        await platform.history.saveSnapshot(context.vaultRoot, context.filePath, content, label === "" ? null : label, focusedCount());
      } catch (err) {
        reportFailure("保存快照", err);
        return;
      }
      await get().load(context.vaultRoot, context.filePath);
    },
    saveAuto: async () => {
      const now = Date.now();
      if (now - lastAutoRecord < AUTO_RECORD_GAP_MS) return;
      const context = historyContext();
      const content = context ? focusedContent() : null;
      if (!context || content === null) return;
      lastAutoRecord = now;
      try {
        await platform.history.saveAuto(context.vaultRoot, context.filePath, content, focusedCount());
        await get().load(context.vaultRoot, context.filePath);
      } catch (err) {
        reportFailure("自动保存历史版本", err);
      }
    },
    resetAutoClock: () => {
      lastAutoRecord = 0;
    },
    deleteSnapshot: (id) =>
      trashMove(
        (c) => platform.history.deleteSnapshot(c.vaultRoot, c.filePath, id),
        (s) => {
          const [entries, trash] = moveToFront(s.entries, s.trash, id);
          return { entries, trash };
        },
      ),
    restoreFromTrash: (id) =>
      trashMove(
        (c) => platform.history.restoreFromTrash(c.vaultRoot, c.filePath, id),
        (s) => {
          const [trash, entries] = moveToFront(s.trash, s.entries, id);
          return { entries, trash };
        },
      ),
    purgeFromTrash: (id) =>
      trashMove(
        (c) => platform.history.purgeFromTrash(c.vaultRoot, c.filePath, id),
        (s) => ({ trash: without(s.trash, id) }),
      ),
    openSnapshotInPanel: async (id, label) => {
      const context = historyContext();
      if (!context) return;
      try {
        const path = await platform.history.getSnapshotPath(context.vaultRoot, context.filePath, id);
        usePanelStore.getState().openInNewPanel(path, SNAPSHOT_TITLE_PREFIX + (label || id), true);
      } catch (err) {
        reportFailure("打开快照", err);
      }
    },
    restoreSnapshot: async (id) => {
      const context = historyContext();
      const slot = historySlot(usePanelStore.getState());
      if (!context || slot === null) return;
      try {
        // The text being replaced is saved and recorded before anything is written: if either
        // fails, the document stays as it is.
        const current = await textToReplace(slot, context);
        const restored = await readSnapshot(context, id);
        // Taken whatever the one-minute rule says, and the clock starts again from it.
        lastAutoRecord = Date.now();
        try {
          const count = await countOf(slot, current);
          await platform.history.saveAuto(context.vaultRoot, context.filePath, current, count);
        } catch (err) {
          throw new RestoreStopped(failureMessage("先为当前内容留存快照", err) + NOT_RESTORED);
        }
        try {
          await writeDocument(context.vaultRoot, context.filePath, restored);
        } catch (err) {
          throw new RestoreStopped(failureMessage("写入文档", err) + "，文档未改动");
        }
        const panels = usePanelStore.getState();
        if (panels.panels[slot]?.path === context.filePath) panels.bumpReloadKey(slot);
        useToastStore.getState().show("已恢复此版本");
      } catch (err) {
        if (err instanceof RestoreStopped) {
          console.error("restoreSnapshot failed", err);
          useToastStore.getState().show(err.message, "err", FAILURE_TOAST_MS);
        } else {
          reportFailure("恢复此版本", err);
        }
      }
      await get().load(context.vaultRoot, context.filePath);
    },
  };
});

export const historyStore = useHistoryStore;

// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { registerEditor } from "../../app/editorRegistry";
import { historySlot, useHistoryStore } from "../../app/stores/historyStore";
import { usePanelStore, type PanelRecord } from "../../app/stores/panelStore";
import { useToastStore } from "../../app/stores/toastStore";
import { useVaultStore } from "../../app/stores/vaultStore";
import type { HistoryEntry } from "../../app/types";
import { installFakeHost, type FakeHost, type Handler } from "../app/fakeHost";

const vault = { name: "书", path: "/v", lastOpenedAt: 0 };
const doc: PanelRecord = { path: "/v/a.md", title: "a", isDirty: false };
const preview: PanelRecord = { path: "/v/.history/a.md/snap_100.md", title: "📷 初稿", isDirty: false, readonly: true };
const initialPanels = usePanelStore.getState();
const initialHistory = useHistoryStore.getState();
const entry = (id: string, label: string | null = null): HistoryEntry => ({
  id,
  label,
  isAuto: id.startsWith("auto"),
  wordCount: 3,
  createdAt: 100,
});

let unregister: (() => void)[] = [];
let host: FakeHost;
let onDisk = "";

/** Stand-in editor for a slot: its Markdown and its flusher. */
function editor(slot: 0 | 1, markdown: string, flush: () => Promise<boolean> = async () => true) {
  unregister.push(
    registerEditor(slot, { reinit() {}, reconfigure() {}, getView: () => null, flush, markdown: () => markdown }),
  );
}

function showPanels(panels: [PanelRecord | null, PanelRecord | null], focusedPanel: 0 | 1) {
  usePanelStore.setState({ panels, focusedPanel, activeFile: panels[focusedPanel] });
}

function fakeHost(overrides: Record<string, Handler> = {}) {
  host = installFakeHost({
    list_history: () => ({ entries: [entry("snap_100", "初稿")], trash: [] }),
    get_snapshot_path: (a) => `/v/.history/a.md/${a.snapshotId}.md`,
    read_file: (a) => (a.path === "/v/a.md" ? onDisk : "快照里的文字\n"),
    ...overrides,
  });
}

const commands = () => host.calls.map((c) => c.cmd);
const toast = () => ({ message: useToastStore.getState().message, variant: useToastStore.getState().variant });

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  useVaultStore.getState().openVault(vault);
  usePanelStore.setState(initialPanels, true);
  useHistoryStore.setState(initialHistory, true);
  useToastStore.getState().hide();
  showPanels([doc, null], 0);
  onDisk = "当前的文字\n";
  fakeHost();
});
afterEach(() => {
  for (const off of unregister.splice(0)) off();
  vi.restoreAllMocks();
});

describe("the listed document", () => {
  it.each<[string, [PanelRecord | null, PanelRecord | null], 0 | 1, 0 | 1 | null]>([
    ["the focused document", [doc, { ...doc, path: "/v/b.md" }], 1, 1],
    ["the main panel's while a preview is focused", [doc, preview], 1, 0],
    ["none for an empty slot", [null, null], 0, null],
    ["none when only a preview is shown", [preview, null], 0, null],
  ])("%s", (_name, panels, focusedPanel, slot) => {
    expect(historySlot({ panels, focusedPanel })).toBe(slot);
  });
});

describe("restoring a snapshot", () => {
  it("saves pending edits, records the text they leave on disk, then writes the snapshot and reloads the panel", async () => {
    let hostCallsAtFlush = -1;
    editor(0, "", async () => {
      hostCallsAtFlush = host.calls.length;
      return true;
    });
    usePanelStore.getState().setWordCountStats({ words: 5, chars: 5, charsNoSpace: 5, paragraphs: 1, readingMinutes: 1, selectedWords: 0 });
    await useHistoryStore.getState().restoreSnapshot("snap_100");
    expect(hostCallsAtFlush).toBe(0);
    expect(commands()).toEqual(["read_file", "get_snapshot_path", "read_file", "save_auto", "write_file", "list_history"]);
    expect(host.calls[0].args).toEqual({ vaultRoot: "/v", path: "/v/a.md" });
    expect(host.callsOf("save_auto")).toEqual([{ vaultRoot: "/v", filePath: "/v/a.md", content: "当前的文字\n", wordCount: 5 }]);
    expect(host.callsOf("write_file")).toEqual([{ vaultRoot: "/v", path: "/v/a.md", content: "快照里的文字\n" }]);
    expect(usePanelStore.getState().reloadKeys).toEqual([1, 0]);
    expect(useHistoryStore.getState().entries).toEqual([entry("snap_100", "初稿")]);
    expect(toast()).toEqual({ message: "已恢复此版本", variant: "ok" });
  });

  it.each<[string, Record<string, Handler>, boolean, string, string[]]>([
    ["the pending edits cannot be saved", {}, false, "当前内容未能保存，未恢复此版本", []],
    [
      "the document cannot be read",
      { read_file: () => Promise.reject("file not found") },
      true,
      "读取当前文档失败：file not found，未恢复此版本",
      ["read_file"],
    ],
    [
      "the snapshot is gone",
      { get_snapshot_path: () => Promise.reject("snapshot not found") },
      true,
      "读取快照失败：snapshot not found，未恢复此版本",
      ["read_file", "get_snapshot_path"],
    ],
    [
      "the current text cannot be recorded",
      { save_auto: () => Promise.reject("snapshot write failed") },
      true,
      "先为当前内容留存快照失败：snapshot write failed，未恢复此版本",
      ["read_file", "get_snapshot_path", "read_file", "save_auto"],
    ],
    [
      "the document cannot be written",
      { write_file: () => Promise.reject("access denied") },
      true,
      "写入文档失败：access denied，文档未改动",
      ["read_file", "get_snapshot_path", "read_file", "save_auto", "write_file"],
    ],
  ])("stops and says so when %s", async (_name, overrides, flushed, message, before) => {
    fakeHost(overrides);
    editor(0, "当前的文字\n", async () => flushed);
    await useHistoryStore.getState().restoreSnapshot("snap_100");
    expect(commands()).toEqual([...before, "list_history"]);
    expect(usePanelStore.getState().reloadKeys).toEqual([0, 0]);
    expect(toast()).toEqual({ message, variant: "err" });
  });

  it("records the current text even when an automatic record was taken seconds before", async () => {
    editor(0, "当前的文字\n");
    useHistoryStore.getState().resetAutoClock();
    await useHistoryStore.getState().saveAuto();
    await useHistoryStore.getState().saveAuto(); // within the minute: nothing
    await useHistoryStore.getState().restoreSnapshot("snap_100");
    expect(host.callsOf("save_auto")).toHaveLength(2);
  });

  it("with a preview focused, records and rewrites the main panel's document", async () => {
    showPanels([doc, preview], 1);
    onDisk = "正文\n";
    editor(0, "正文\n");
    editor(1, "快照里的文字\n");
    await useHistoryStore.getState().restoreSnapshot("snap_100");
    // The count is the document's own, not the focused preview's statistics.
    expect(host.callsOf("save_auto")).toEqual([{ vaultRoot: "/v", filePath: "/v/a.md", content: "正文\n", wordCount: 2 }]);
    expect(host.callsOf("write_file")).toEqual([{ vaultRoot: "/v", path: "/v/a.md", content: "快照里的文字\n" }]);
    expect(usePanelStore.getState().reloadKeys).toEqual([1, 0]);
  });

  it("does nothing in a loose vault", async () => {
    useVaultStore.getState().openVault({ ...vault, kind: "loose" });
    editor(0, "正文\n");
    await useHistoryStore.getState().restoreSnapshot("snap_100");
    expect(commands()).toEqual([]);
  });
});

describe("snapshots by hand", () => {
  it.each<[string, string, string | null]>([
    ["sends the name", "初稿", "初稿"],
    ["sends an empty name as none", "", null],
  ])("%s with the focused document and its count, then lists again", async (_name, label, sent) => {
    editor(0, "正文\n");
    usePanelStore.getState().setWordCountStats({ words: 2, chars: 2, charsNoSpace: 2, paragraphs: 1, readingMinutes: 1, selectedWords: 0 });
    await useHistoryStore.getState().saveManual(label);
    expect(host.callsOf("save_snapshot")).toEqual([{ vaultRoot: "/v", filePath: "/v/a.md", content: "正文\n", label: sent, wordCount: 2 }]);
    expect(commands().at(-1)).toBe("list_history");
  });

  it("takes nothing while a read-only preview is focused", async () => {
    showPanels([doc, preview], 1);
    editor(0, "正文\n");
    editor(1, "快照\n");
    await useHistoryStore.getState().saveManual("x");
    await useHistoryStore.getState().saveAuto();
    expect(commands()).toEqual([]);
  });

  it("tells the writer when the snapshot cannot be stored", async () => {
    fakeHost({ save_snapshot: () => Promise.reject("meta write failed") });
    editor(0, "正文\n");
    await useHistoryStore.getState().saveManual("初稿");
    expect(toast()).toEqual({ message: "保存快照失败：meta write failed", variant: "err" });
    expect(commands()).toEqual(["save_snapshot"]);
  });
});

describe("opening a snapshot beside the document", () => {
  it.each<[string, string | null, string]>([
    ["titled by its name", "初稿", "📷 初稿"],
    ["titled by its id without a name", null, "📷 snap_100"],
  ])("opens it read-only in the side panel, %s", async (_name, label, title) => {
    await useHistoryStore.getState().openSnapshotInPanel("snap_100", label);
    const state = usePanelStore.getState();
    expect(state.panels[1]).toEqual({ path: "/v/.history/a.md/snap_100.md", title, isDirty: false, readonly: true });
    expect(state.focusedPanel).toBe(1);
    expect(state.activeFile?.readonly).toBe(true);
  });

  it("leaves the panels and tells the writer when the snapshot is gone", async () => {
    fakeHost({ get_snapshot_path: () => Promise.reject("snapshot not found") });
    await useHistoryStore.getState().openSnapshotInPanel("snap_100", "初稿");
    expect(usePanelStore.getState().panels).toEqual([doc, null]);
    expect(toast()).toEqual({ message: "打开快照失败：snapshot not found", variant: "err" });
  });
});

describe("the trash", () => {
  const a = entry("snap_1", "一"), b = entry("snap_2", "二"), t = entry("snap_9", "旧");

  beforeEach(async () => {
    fakeHost({ list_history: () => ({ entries: [a, b], trash: [t] }) });
    await useHistoryStore.getState().load("/v", "/v/a.md");
    host.calls.length = 0;
  });

  it("moves entries in place, without listing again", async () => {
    const store = useHistoryStore.getState();
    await store.deleteSnapshot("snap_2");
    expect(useHistoryStore.getState()).toMatchObject({ entries: [a], trash: [b, t] });
    await store.restoreFromTrash("snap_9");
    expect(useHistoryStore.getState()).toMatchObject({ entries: [t, a], trash: [b] });
    await store.purgeFromTrash("snap_2");
    expect(useHistoryStore.getState()).toMatchObject({ entries: [t, a], trash: [] });
    expect(commands()).toEqual(["delete_snapshot", "restore_from_trash", "purge_from_trash"]);
    expect(host.calls[0].args).toEqual({ vaultRoot: "/v", filePath: "/v/a.md", snapshotId: "snap_2" });
  });

  it.each<[string, "deleteSnapshot" | "restoreFromTrash" | "purgeFromTrash", string, string]>([
    ["delete", "deleteSnapshot", "delete_snapshot", "snapshot not found"],
    ["restore", "restoreFromTrash", "restore_from_trash", "snapshot not found in trash"],
    ["purge", "purgeFromTrash", "purge_from_trash", "meta write failed"],
  ])("a failed %s rejects and leaves the lists", async (_name, action, command, error) => {
    host.handlers[command] = () => Promise.reject(error);
    await expect(useHistoryStore.getState()[action]("snap_1")).rejects.toBe(error);
    expect(useHistoryStore.getState()).toMatchObject({ entries: [a, b], trash: [t] });
  });

  it("a move that completes after another document was opened leaves that document's lists alone", async () => {
    let answer: (v: null) => void = () => {};
    host.handlers.delete_snapshot = () => new Promise((r) => (answer = r));
    const deleting = useHistoryStore.getState().deleteSnapshot("snap_1");
    host.handlers.list_history = () => ({ entries: [entry("snap_1", "别的")], trash: [] });
    showPanels([{ ...doc, path: "/v/b.md" }, null], 0);
    await useHistoryStore.getState().load("/v", "/v/b.md");
    answer(null);
    await deleting;
    expect(useHistoryStore.getState()).toMatchObject({ entries: [entry("snap_1", "别的")], trash: [] });
  });
});

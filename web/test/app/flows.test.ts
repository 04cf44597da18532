// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { parseMarkdown, serializeMarkdown } from "../../editor";
import { useAppDialogs } from "../../app/appDialogs";
import { registerEditor } from "../../app/editorRegistry";
import { handleFileChanges } from "../../app/outsideChanges";
import { clearSelfWrites, isSelfWrite, recordSelfWrite, writeDocument } from "../../app/selfWriteGuard";
import { boot, closeWindow, handleCloseRequest } from "../../app/session";
import { useHistoryStore } from "../../app/stores/historyStore";
import { usePanelStore } from "../../app/stores/panelStore";
import { useToastStore } from "../../app/stores/toastStore";
import { useVaultStore } from "../../app/stores/vaultStore";
import { watchVault } from "../../app/vaultWatch";
import type { EditorView } from "prosemirror-view";
import { installFakeHost, settle, type Handler } from "./fakeHost";

const vault = { name: "书", path: "/v", lastOpenedAt: 0 };
const initialVault = useVaultStore.getState();
const initialPanels = usePanelStore.getState();
let unregister: (() => void)[] = [];

/** Registers a stand-in editor whose document holds `markdown`. */
function showDocument(slot: 0 | 1, markdown: string) {
  const view = { state: { doc: parseMarkdown(markdown) } } as unknown as EditorView;
  unregister.push(
    registerEditor(slot, {
      reinit: () => {},
      reconfigure: () => {},
      getView: () => view,
      flush: async () => true,
      markdown: () => serializeMarkdown(view.state.doc),
    }),
  );
}

beforeEach(() => {
  useVaultStore.setState(initialVault, true);
  usePanelStore.setState(initialPanels, true);
  useAppDialogs.setState({ missingVault: null, unsavedClose: false });
  clearSelfWrites();
});
afterEach(() => {
  for (const off of unregister.splice(0)) off();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("boot", () => {
  const session = { vaultPath: "/v", filePath: "/v/sub/a.md" };
  it.each<[string, Record<string, Handler>, string | null, string | null]>([
    ["restores the last vault and file", { list_vaults: () => [vault] }, "/v", "/v/sub/a.md"],
    ["stays on the welcome page when the vault is gone", { list_vaults: () => [] }, null, null],
    [
      "opens the vault without a document when the file is unreadable",
      {
        list_vaults: () => [vault],
        read_file: () => {
          throw "read failed";
        },
      },
      "/v",
      null,
    ],
  ])("%s", async (_name, handlers, vaultPath, filePath) => {
    const host = installFakeHost({ get_last_session: () => session, read_file: () => "正文", ...handlers });
    await boot(async () => {});
    expect(useVaultStore.getState().current?.path ?? null).toBe(vaultPath);
    expect(usePanelStore.getState().panels[0]?.path ?? null).toBe(filePath);
    if (filePath) expect(useVaultStore.getState().selectedFolder).toBe("/v/sub");
    expect(host.callsOf("save_last_session")).toHaveLength(0);
  });

  it("opens a pending outside file in a loose vault and never records it as the session", async () => {
    const pending = { path: "/d/笔记.md", root: "/d", fileName: "笔记.md", modifiedAt: 5, createdAt: 4, vaultPath: null };
    let taken = false;
    const host = installFakeHost({
      take_pending_open_file: () => (taken ? null : ((taken = true), pending)),
      list_vaults: () => [vault],
    });
    await boot(async () => {});
    const state = useVaultStore.getState();
    expect(state.current).toMatchObject({ kind: "loose", name: "外部文件", path: "/d" });
    expect(state.fileTree).toEqual([{ name: "笔记.md", path: "/d/笔记.md", isDir: false, modifiedAt: 5, createdAt: 4 }]);
    expect(state.selectedFolder).toBe("/d");
    expect(usePanelStore.getState().panels[0]).toMatchObject({ path: "/d/笔记.md", title: "笔记" });
    expect(host.callsOf("get_last_session")).toHaveLength(0);
    expect(host.callsOf("save_last_session")).toHaveLength(0);
  });

  it("asks for the pending file while the display settings are still loading", async () => {
    const host = installFakeHost();
    let settingsLoaded!: () => void;
    const booted = boot(() => new Promise<void>((resolve) => (settingsLoaded = resolve)));
    await settle();
    expect(host.callsOf("take_pending_open_file")).toHaveLength(1);
    expect(host.callsOf("get_last_session")).toHaveLength(0);
    settingsLoaded();
    await booted;
    expect(host.callsOf("get_last_session")).toHaveLength(1);
  });

  it("remembers requests that arrive during boot and runs the flow once afterwards", async () => {
    const second = { path: "/v/b.md", root: "/v", fileName: "b.md", modifiedAt: 0, createdAt: 0, vaultPath: "/v" };
    let slot: typeof second | null = null;
    const host = installFakeHost({
      take_pending_open_file: () => {
        const value = slot;
        slot = null;
        return value;
      },
      get_last_session: () => {
        // A second launch while the session is being restored.
        slot = second;
        host.emit("open-file-requested", null);
        host.emit("open-file-requested", null);
        return null;
      },
      list_vaults: () => [vault],
      read_file: () => "",
    });
    await boot(async () => {});
    await settle();
    expect(useVaultStore.getState().current?.path).toBe("/v");
    expect(usePanelStore.getState().panels[0]?.path).toBe("/v/b.md");
    const order = host.calls.map((c) => c.cmd).filter((c) => c === "take_pending_open_file" || c === "get_last_session");
    expect(order).toEqual(["take_pending_open_file", "get_last_session", "take_pending_open_file"]);
  });
});

describe("vault watching", () => {
  it.each([
    ["too many files", "alert"],
    ["vault not found", "dialog"],
    ["scan failed", "toast"],
  ])("a scan failing with %j stops before watching", async (error, shown) => {
    useToastStore.getState().hide();
    const host = installFakeHost({ scan_vault: () => Promise.reject(error) });
    const alert = vi.fn();
    window.alert = alert;
    vi.spyOn(console, "error").mockImplementation(() => {});
    const teardown = watchVault(vault);
    await settle();
    expect(host.callsOf("start_watch")).toHaveLength(0);
    expect(alert.mock.calls).toEqual(shown === "alert" ? [["此书架文件过多（超过 5000 个），请选择子文件夹作为书架。"]] : []);
    expect(useAppDialogs.getState().missingVault?.path ?? null).toBe(shown === "dialog" ? "/v" : null);
    expect(useToastStore.getState().message).toBe(shown === "toast" ? "读取书架失败：scan failed" : null);
    teardown();
  });

  it.each([
    ["a vault", vault],
    ["a loose file's folder", { ...vault, kind: "loose" as const }],
  ])("says so when %s cannot be watched, and keeps it open", async (_label, watched) => {
    useToastStore.getState().hide();
    vi.spyOn(console, "error").mockImplementation(() => {});
    installFakeHost({
      scan_vault: () => [],
      start_watch: () => {
        throw "inotify limit reached";
      },
    });
    const teardown = watchVault(watched);
    await settle();
    expect(useToastStore.getState()).toMatchObject({ message: "监视书架变化失败：inotify limit reached", variant: "err" });
    teardown();
  });

  it("coalesces tree changes, waits while a rename box is open and stops when torn down", async () => {
    vi.useFakeTimers();
    const host = installFakeHost({ scan_vault: () => [] });
    useVaultStore.getState().openVault(vault);
    const teardown = watchVault(vault);
    await vi.advanceTimersByTimeAsync(0);
    expect(host.callsOf("start_watch")).toEqual([{ path: "/v" }]);
    const scans = () => host.callsOf("scan_vault").length;
    expect(scans()).toBe(1);

    for (let i = 0; i < 3; i++) {
      host.emit("fs-changed", null);
      await vi.advanceTimersByTimeAsync(200);
    }
    expect(scans()).toBe(1);
    await vi.advanceTimersByTimeAsync(100);
    expect(scans()).toBe(2);

    useVaultStore.getState().setIsRenaming(true);
    host.emit("fs-changed", null);
    await vi.advanceTimersByTimeAsync(1000);
    expect(scans()).toBe(2);
    useVaultStore.getState().setIsRenaming(false);
    host.emit("fs-changed", null);
    await vi.advanceTimersByTimeAsync(300);
    expect(scans()).toBe(3);

    host.emit("fs-changed", null);
    teardown();
    await vi.advanceTimersByTimeAsync(1000);
    expect(scans()).toBe(3);
    expect(host.calls.at(-1)?.cmd).toBe("stop_watch");
  });

  it("a loose vault is watched without scanning", async () => {
    const host = installFakeHost();
    const teardown = watchVault({ ...vault, kind: "loose" });
    await settle();
    expect(host.calls.map((c) => c.cmd)).toEqual(["stop_watch", "start_watch"]);
    teardown();
  });
});

describe("outside changes", () => {
  type Case = [string, { dirty?: boolean; readonly?: boolean; disk?: string; selfWrite?: boolean; dirtyDuringRead?: boolean }, boolean];
  it.each<Case>([
    ["a clean panel whose text differs reloads", { disk: "新的内容\n" }, true],
    ["equal text does not reload", { disk: "原来的内容" }, false],
    ["a dirty panel is never reloaded", { dirty: true, disk: "新的内容\n" }, false],
    ["a read-only preview is ignored", { readonly: true, disk: "新的内容\n" }, false],
    ["the page's own write is ignored", { selfWrite: true, disk: "新的内容\n" }, false],
    ["an unreadable file counts as unchanged", {}, false],
    ["typing during the read wins", { disk: "新的内容\n", dirtyDuringRead: true }, false],
  ])("%s", async (_name, c, reloads) => {
    installFakeHost({
      read_file: () => {
        if (c.dirtyDuringRead) usePanelStore.getState().setDirty(true, 0);
        if (c.disk === undefined) throw "read failed";
        return c.disk;
      },
    });
    useVaultStore.getState().openVault(vault);
    usePanelStore.setState({ panels: [{ path: "/v/A.md", title: "A", isDirty: !!c.dirty, readonly: c.readonly }, null] });
    showDocument(0, "原来的内容");
    if (c.selfWrite) recordSelfWrite("/v/A.md");
    await handleFileChanges("/v", ["/V/a.md"], () => false);
    expect(usePanelStore.getState().reloadKeys[0]).toBe(reloads ? 1 : 0);
  });

  it("finds the side panel when the main panel shows another file", async () => {
    installFakeHost({ read_file: () => "改过\n" });
    usePanelStore.setState({
      panels: [
        { path: "/v/a.md", title: "a", isDirty: false },
        { path: "/v/b.md", title: "b", isDirty: false },
      ],
    });
    showDocument(1, "没改");
    await handleFileChanges("/v", ["/v/b.md"], () => false);
    expect(usePanelStore.getState().reloadKeys).toEqual([0, 1]);
  });
});

describe("self-write guard", () => {
  it("records the resolved path after the write and forgets it after 1500 ms", async () => {
    const host = installFakeHost();
    const now = Date.now();
    await writeDocument("C:\\Notes", "C:\\Notes\\A.md", "x");
    expect(host.callsOf("write_file")).toEqual([{ vaultRoot: "C:\\Notes", path: "C:\\Notes\\A.md", content: "x" }]);
    expect(isSelfWrite("c:/notes/a.md", now + 1499)).toBe(true);
    expect(isSelfWrite("C:\\Notes\\A.md", now + 1500 + 50)).toBe(false);
    expect(isSelfWrite("C:\\Notes\\A.md", now)).toBe(false); // the expired entry is gone
  });

  it("records nothing when the write fails", async () => {
    installFakeHost({
      write_file: () => {
        throw "access denied";
      },
    });
    await expect(writeDocument("/v", "/v/a.md", "x")).rejects.toBe("access denied");
    expect(isSelfWrite("/v/a.md")).toBe(false);
  });
});

describe("automatic record", () => {
  it("keeps one minute between records of any document and does not count attempts without context", async () => {
    vi.useFakeTimers();
    vi.setSystemTime(10_000_000);
    const host = installFakeHost({ list_history: () => ({ entries: [], trash: [] }) });
    useHistoryStore.getState().resetAutoClock();
    useVaultStore.getState().openVault({ ...vault, kind: "loose" });
    usePanelStore.setState({ panels: [{ path: "/v/a.md", title: "a", isDirty: false }, null], activeFile: { path: "/v/a.md", title: "a", isDirty: false } });
    showDocument(0, "甲");
    await useHistoryStore.getState().saveAuto(); // loose vault: nothing, clock untouched
    useVaultStore.getState().openVault(vault);
    await useHistoryStore.getState().saveAuto();
    vi.setSystemTime(10_000_000 + 59_999);
    await useHistoryStore.getState().saveAuto();
    vi.setSystemTime(10_000_000 + 60_000);
    await useHistoryStore.getState().saveAuto();
    expect(host.callsOf("save_auto")).toEqual([
      { vaultRoot: "/v", filePath: "/v/a.md", content: "甲", wordCount: 0 },
      { vaultRoot: "/v", filePath: "/v/a.md", content: "甲", wordCount: 0 },
    ]);
  });

  it("tells the writer when a record cannot be stored", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    installFakeHost({
      save_auto: () => {
        throw "write failed";
      },
    });
    useHistoryStore.getState().resetAutoClock();
    useVaultStore.getState().openVault(vault);
    usePanelStore.setState({ panels: [{ path: "/v/a.md", title: "a", isDirty: false }, null], activeFile: { path: "/v/a.md", title: "a", isDirty: false } });
    showDocument(0, "甲");
    await useHistoryStore.getState().saveAuto();
    expect(useToastStore.getState()).toMatchObject({ message: "自动保存历史版本失败：write failed", variant: "err" });
  });
});

describe("window close", () => {
  it.each<[string, object, boolean, string | null]>([
    ["records the main panel's file when a read-only preview is focused", vault, true, "/v/a.md"],
    ["records the focused file", vault, false, "/v/b.md"],
    ["records nothing for a loose vault", { ...vault, kind: "loose" }, false, null],
  ])("%s, after saving, then destroys the window", async (_name, current, previewFocused, recorded) => {
    const host = installFakeHost();
    const flushed: string[] = [];
    unregister.push(
      registerEditor(0, {
        reinit: () => {},
        reconfigure: () => {},
        getView: () => null,
        markdown: () => null,
        flush: async () => {
          await settle();
          flushed.push(host.calls.map((c) => c.cmd).join(","));
          return true;
        },
      }),
    );
    useVaultStore.getState().openVault(current as typeof vault);
    usePanelStore.setState({
      panels: [
        { path: "/v/a.md", title: "a", isDirty: false },
        { path: previewFocused ? "/v/.history/s.md" : "/v/b.md", title: "s", isDirty: false, readonly: previewFocused || undefined },
      ],
    });
    usePanelStore.getState().setFocusedPanel(1);
    await handleCloseRequest();
    expect(flushed).toEqual([""]);
    expect(host.callsOf("save_last_session")).toEqual(recorded ? [{ vaultPath: "/v", filePath: recorded }] : []);
    expect(host.calls.at(-1)?.cmd).toBe("shell:window_destroy");
  });

  it("keeps the window when a document cannot be written, until the writer closes it anyway", async () => {
    const host = installFakeHost();
    unregister.push(
      registerEditor(0, { reinit: () => {}, reconfigure: () => {}, getView: () => null, markdown: () => null, flush: async () => false }),
    );
    useVaultStore.getState().openVault(vault);
    usePanelStore.setState({ panels: [{ path: "/v/a.md", title: "a", isDirty: true }, null] });
    await handleCloseRequest();
    expect(useAppDialogs.getState().unsavedClose).toBe(true);
    expect(host.callsOf("shell:window_destroy")).toEqual([]);
    await closeWindow();
    expect(host.calls.at(-1)?.cmd).toBe("shell:window_destroy");
  });
});

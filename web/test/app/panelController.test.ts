// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { serializeMarkdown } from "../../editor";
import { focusEditor, getEditorViewByIdx, releaseEditorFile } from "../../app/editorRegistry";
import { afterNextPaint } from "../../app/afterPaint";
import { PanelController, setVaultJumpHandler, type PanelStatus } from "../../app/panelController";
import { useSearchStore } from "../../app/stores/searchStore";
import { clearSelfWrites } from "../../app/selfWriteGuard";
import { usePanelStore, type PanelRecord } from "../../app/stores/panelStore";
import { useVaultStore } from "../../app/stores/vaultStore";
import { useToastStore } from "../../app/stores/toastStore";
import { STRANDED_LABEL } from "../../app/strandedText";
import { installFakeHost, settle } from "./fakeHost";

const initialPanels = usePanelStore.getState();
let controller: PanelController | null = null;
let status: PanelStatus[] = [];

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

function mount(): PanelController {
  const place = document.createElement("div");
  document.body.append(place);
  controller = new PanelController(0, place, () => null, (s) => status.push(s));
  return controller;
}

/** Opens `path` in slot 0 the way the stores do and hands the record to the controller. */
function open(path: string, readonly = false): PanelRecord {
  const record: PanelRecord = { path, title: path, isDirty: false, ...(readonly ? { readonly } : {}) };
  usePanelStore.setState({ panels: [record, null], focusedPanel: 0, activeFile: record });
  controller!.setRecord(record);
  return record;
}

const text = () => serializeMarkdown(getEditorViewByIdx(0)!.state.doc);

function type(words: string) {
  const view = getEditorViewByIdx(0)!;
  view.dispatch(view.state.tr.insertText(words, 1));
}

beforeEach(() => {
  usePanelStore.setState(initialPanels, true);
  useVaultStore.getState().openVault({ name: "书", path: "/v", lastOpenedAt: 0 });
  clearSelfWrites();
  status = [];
});
afterEach(() => {
  controller?.dispose();
  controller = null;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("editor panel document life", () => {
  it("shows the file read last even when an earlier read finishes later", async () => {
    const reads: Record<string, ReturnType<typeof deferred<string>>> = { "/v/a.md": deferred(), "/v/b.md": deferred() };
    installFakeHost({ read_file: (args) => reads[args.path as string].promise });
    mount();
    open("/v/a.md");
    open("/v/b.md");
    reads["/v/b.md"].resolve("乙");
    await settle();
    reads["/v/a.md"].resolve("甲");
    await settle();
    expect(text()).toBe("乙");
  });

  it("never keeps the previous file's text, outline or counts under a path it cannot read", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const host = installFakeHost({
      read_file: (args) => {
        if (args.path === "/v/bad.md") throw "read failed";
        return "# 甲\n\n甲的正文";
      },
    });
    mount();
    open("/v/a.md");
    await settle();
    // The outline and counts follow the frame that shows the document.
    await afterNextPaint();
    expect(usePanelStore.getState().outlineItems).toHaveLength(1);
    expect(usePanelStore.getState().wordCountStats).not.toBeNull();
    open("/v/bad.md");
    await settle();
    expect(text()).toBe("");
    expect(status.at(-1)).toBe("unreadable");
    expect(getEditorViewByIdx(0)!.editable).toBe(false);
    expect(usePanelStore.getState()).toMatchObject({ outlineItems: [], wordCountStats: null });
    expect(host.callsOf("write_file")).toEqual([]);
  });

  it("writes a second after typing, to the loaded file, and marks the panel clean", async () => {
    vi.useFakeTimers();
    const host = installFakeHost({ read_file: () => "正文" });
    mount();
    open("/v/a.md");
    await vi.advanceTimersByTimeAsync(0);
    type("新");
    expect(usePanelStore.getState().panels[0]?.isDirty).toBe(true);
    await vi.advanceTimersByTimeAsync(999);
    expect(host.callsOf("write_file")).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(host.callsOf("write_file")).toEqual([{ vaultRoot: "/v", path: "/v/a.md", content: "新正文" }]);
    expect(usePanelStore.getState().panels[0]?.isDirty).toBe(false);
  });

  it("saves the old document to the old file when another file is opened before the timer fires", async () => {
    const host = installFakeHost({ read_file: (args) => (args.path === "/v/a.md" ? "甲" : "乙") });
    mount();
    open("/v/a.md");
    await settle();
    type("改");
    open("/v/b.md");
    await settle();
    expect(host.callsOf("write_file")).toEqual([{ vaultRoot: "/v", path: "/v/a.md", content: "改甲" }]);
    expect(text()).toBe("乙");
  });

  const looseVault = { name: "v", path: "/v", lastOpenedAt: 0, kind: "loose" as const };
  it.each([
    { kind: "a vault", loose: false, leaveForLoose: false, snapshot: "ok", toast: "「a.md」保存失败，修改已存入历史版本" },
    { kind: "a vault left for a loose file", loose: false, leaveForLoose: true, snapshot: "ok", toast: "「a.md」保存失败，修改已存入历史版本" },
    { kind: "a vault whose history cannot be written", loose: false, leaveForLoose: false, snapshot: "fails", toast: "「a.md」保存失败，修改未能保留" },
    { kind: "a loose file's folder", loose: true, leaveForLoose: false, snapshot: "ok", toast: "「a.md」保存失败，修改未能保留" },
  ])("keeps typed text whose write fails after leaving the file, in $kind", async ({ loose, leaveForLoose, snapshot, toast }) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    if (loose) useVaultStore.getState().openVault(looseVault);
    const host = installFakeHost({
      read_file: (args) => (args.path === "/v/a.md" ? "甲" : "乙"),
      write_file: () => {
        throw "write failed";
      },
      save_snapshot: () => {
        if (snapshot === "fails") throw "snapshot failed";
        return { id: "1" };
      },
    });
    mount();
    open("/v/a.md");
    await settle();
    type("改");
    if (leaveForLoose) useVaultStore.getState().openVault(looseVault);
    open("/v/b.md");
    await settle(30);
    expect(text()).toBe("乙");
    expect(host.callsOf("save_snapshot")).toEqual(
      loose ? [] : [{ vaultRoot: "/v", filePath: "/v/a.md", content: "改甲", label: STRANDED_LABEL, wordCount: 2 }],
    );
    expect(useToastStore.getState()).toMatchObject({ message: toast, variant: "err" });
  });

  it("tells the writer once when saving fails, again when asked to save, and again after a save went through", async () => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => {});
    let failing = true;
    const host = installFakeHost({
      read_file: () => "正文",
      write_file: () => {
        if (failing) throw "write failed";
      },
    });
    const toasts: string[] = [];
    const unsubscribe = useToastStore.subscribe((s) => s.message && toasts.push(s.message));
    mount();
    open("/v/a.md");
    await vi.advanceTimersByTimeAsync(0);
    const typeAndWait = async (words: string) => {
      type(words);
      await vi.advanceTimersByTimeAsync(1000);
    };
    await typeAndWait("一");
    await typeAndWait("二");
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "s", ctrlKey: true }));
    await vi.advanceTimersByTimeAsync(0);
    failing = false;
    await typeAndWait("三");
    failing = true;
    await typeAndWait("四");
    unsubscribe();
    expect(host.callsOf("write_file")).toHaveLength(5);
    expect(toasts).toEqual(Array(3).fill("保存「a.md」失败：write failed"));
    expect(usePanelStore.getState().panels[0]?.isDirty).toBe(true);
  });

  it("gives the keyboard to the editor once the document asked for has loaded", async () => {
    const read = deferred<string>();
    installFakeHost({ read_file: () => read.promise });
    mount();
    open("/v/a.md");
    focusEditor(0);
    await settle();
    const view = getEditorViewByIdx(0)!;
    expect(view.hasFocus()).toBe(false);
    read.resolve("正文");
    await settle();
    expect(view.hasFocus()).toBe(true);
  });

  it("writes nothing more to a released file, and keeps what was not yet written in its history", async () => {
    vi.useFakeTimers();
    const host = installFakeHost({ read_file: () => "正文", save_snapshot: () => ({ id: "1" }) });
    mount();
    open("/v/a.md");
    await vi.advanceTimersByTimeAsync(0);
    type("改");
    releaseEditorFile(0);
    await vi.advanceTimersByTimeAsync(0);
    expect(host.callsOf("save_snapshot")).toEqual([
      { vaultRoot: "/v", filePath: "/v/a.md", content: "改正文", label: STRANDED_LABEL, wordCount: 3 },
    ]);
    type("又");
    await vi.advanceTimersByTimeAsync(2000);
    controller!.dispose();
    controller = null;
    await vi.advanceTimersByTimeAsync(0);
    expect(host.callsOf("write_file")).toEqual([]);
  });

  it("never saves or edits a read-only preview", async () => {
    const host = installFakeHost({ read_file: () => "快照" });
    mount();
    open("/v/.history/s.md", true);
    await settle();
    expect(getEditorViewByIdx(0)!.editable).toBe(false);
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "s", ctrlKey: true }));
    controller!.dispose();
    controller = null;
    await settle();
    expect(host.callsOf("write_file")).toEqual([]);
  });

  it("reloads a clean document keeping the cursor, but not one typed into since", async () => {
    let disk = "一二三四五";
    installFakeHost({ read_file: () => disk });
    const c = mount();
    open("/v/a.md");
    await settle();
    disk = "一二";
    await c.reload();
    await settle();
    expect(text()).toBe("一二");
    disk = "外部";
    type("我");
    await c.reload();
    expect(text()).toBe("我一二");
  });

  it("carries out the find panel's pending jump once its own file has loaded", async () => {
    installFakeHost({ read_file: () => "正文" });
    const jumps: [string, number][] = [];
    setVaultJumpHandler((_view, query, hitIndex) => jumps.push([query, hitIndex]));
    try {
      mount();
      useSearchStore.getState().setPendingVaultJump({ filePath: "/v/other.md", query: "正", hitIndex: 0 });
      open("/v/a.md");
      await settle();
      expect(jumps).toEqual([]);
      useSearchStore.getState().setPendingVaultJump({ filePath: "/V/A.md", query: "文", hitIndex: 2 });
      open("/v/b.md");
      open("/v/a.md");
      await settle();
      expect(jumps).toEqual([["文", 2]]);
      expect(useSearchStore.getState().pendingVaultJump).toBeNull();
    } finally {
      setVaultJumpHandler(null);
    }
  });
});

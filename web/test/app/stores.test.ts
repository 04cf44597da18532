// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useDisplayStore } from "../../app/stores/displayStore";
import { useHistoryStore } from "../../app/stores/historyStore";
import { useLayoutStore } from "../../app/stores/layoutStore";
import { usePanelStore } from "../../app/stores/panelStore";
import { useToastStore } from "../../app/stores/toastStore";
import { parseExpandedFolders, useVaultStore } from "../../app/stores/vaultStore";
import { useSearchStore } from "../../app/stores/searchStore";
import { installFakeHost, settle } from "./fakeHost";

const vault = { name: "书", path: "/v", lastOpenedAt: 0 };
const initialVault = useVaultStore.getState();
const initialPanels = usePanelStore.getState();
const initialLayout = useLayoutStore.getState();

beforeEach(() => {
  useVaultStore.setState(initialVault, true);
  usePanelStore.setState(initialPanels, true);
  useLayoutStore.setState(initialLayout, true);
  localStorage.clear();
});
afterEach(() => vi.useRealTimers());

describe("vaultStore", () => {
  it.each([
    ["not json", {}],
    ["[1,2]", {}],
    ['{"a":["x"],"b":"y","c":[1],"d":[]}', { a: ["x"], d: [] }],
  ])("keeps only lists of strings from storage %j", (raw, expected) => {
    expect(parseExpandedFolders(raw)).toEqual(expected);
  });

  it("toggles expanded folders per vault and writes the whole map", () => {
    const store = useVaultStore.getState();
    store.toggleFolderExpanded("/v/a"); // no vault: nothing
    expect(useVaultStore.getState().expandedFoldersByVault).toEqual({});
    store.openVault(vault);
    store.toggleFolderExpanded("/v/a");
    store.toggleFolderExpanded("/v/b");
    store.toggleFolderExpanded("/v/a");
    expect(JSON.parse(localStorage.getItem("expandedFoldersByVault")!)).toEqual({ "/v": ["/v/b"] });
  });

  it.each([
    ["vault not found", "vault not found"],
    ["scan failed", "scan failed"],
    ["access denied", "unknown"],
  ])("refreshTree maps the scan error %j", async (error, expected) => {
    installFakeHost({ scan_vault: () => Promise.reject(error) });
    useVaultStore.getState().openVault(vault);
    useVaultStore.getState().setFileTree([{ name: "a.md", path: "/v/a.md", isDir: false, modifiedAt: 1, createdAt: 1 }]);
    expect(await useVaultStore.getState().refreshTree()).toBe(expected);
    expect(useVaultStore.getState().fileTree).toHaveLength(1); // a failed scan keeps the tree
  });

  it("refreshTree does not scan a loose vault and drops a scan that finishes after the vault changed", async () => {
    let resolveScan: (v: unknown) => void = () => {};
    const host = installFakeHost({ scan_vault: () => new Promise((r) => (resolveScan = r)) });
    useVaultStore.getState().openVault({ ...vault, kind: "loose" });
    expect(await useVaultStore.getState().refreshTree()).toBeNull();
    expect(host.callsOf("scan_vault")).toHaveLength(0);

    useVaultStore.getState().openVault(vault);
    const pending = useVaultStore.getState().refreshTree();
    useVaultStore.getState().openVault({ ...vault, path: "/other" });
    resolveScan([{ name: "x.md", path: "/v/x.md", isDir: false, modifiedAt: 0, createdAt: 0 }]);
    await pending;
    expect(useVaultStore.getState().fileTree).toEqual([]);
  });
});

describe("panelStore", () => {
  it("tells the writer when the opened document cannot be recorded for the next start", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    installFakeHost({
      save_last_session: () => {
        throw "config write failed";
      },
    });
    useVaultStore.getState().openVault(vault);
    usePanelStore.getState().openFile("/v/a.md", "a");
    await settle();
    expect(useToastStore.getState()).toMatchObject({ message: "记录上次打开的文档失败：config write failed", variant: "err" });
    vi.restoreAllMocks();
  });

  it("opens files, keeps activeFile on the focused slot and moves focus when a slot closes", async () => {
    const host = installFakeHost();
    useVaultStore.getState().openVault(vault);
    const panels = usePanelStore.getState();
    panels.openFile("/v/a.md", "a");
    panels.openInNewPanel("/v/s.md", "📷 s", true);
    let state = usePanelStore.getState();
    expect(state.focusedPanel).toBe(1);
    expect(state.activeFile).toEqual({ path: "/v/s.md", title: "📷 s", isDirty: false, readonly: true });
    state.closePanel(1);
    state = usePanelStore.getState();
    expect([state.focusedPanel, state.activeFile?.path]).toEqual([0, "/v/a.md"]);
    state.closePanel(0);
    expect(usePanelStore.getState().activeFile).toBeNull();
    await settle();
    expect(host.callsOf("save_last_session")).toEqual([{ vaultPath: "/v", filePath: "/v/a.md" }]);
  });

  it.each([
    ["persist off", { ...vault }, false],
    ["a loose vault", { ...vault, kind: "loose" as const }, true],
  ])("does not record the session with %s", async (_name, current, persist) => {
    const host = installFakeHost();
    useVaultStore.getState().openVault(current);
    usePanelStore.getState().openFile("/v/a.md", "a", persist);
    await settle();
    expect(host.callsOf("save_last_session")).toHaveLength(0);
  });

  it("setDirty changes only the addressed slot and keeps activeFile in step", () => {
    const panels = usePanelStore.getState();
    panels.openFile("/v/a.md", "a", false);
    panels.openInNewPanel("/v/b.md", "b");
    usePanelStore.getState().setDirty(true, 0);
    let state = usePanelStore.getState();
    expect([state.panels[0]?.isDirty, state.panels[1]?.isDirty]).toEqual([true, false]);
    state.setDirty(true); // focused slot 1
    state = usePanelStore.getState();
    expect(state.activeFile?.isDirty).toBe(true);
    const before = state.panels;
    state.setDirty(true, 0);
    expect(usePanelStore.getState().panels).toBe(before); // no change, no new state
  });

  it("closes the side panel 220 ms after asking, unless it is reopened meanwhile", () => {
    vi.useFakeTimers();
    const panels = usePanelStore.getState();
    panels.openFile("/v/a.md", "a", false);
    panels.openInNewPanel("/v/b.md", "b");
    const done = vi.fn();
    usePanelStore.getState().closePanelAnimated(1, done);
    expect(usePanelStore.getState().secondPanelClosing).toBe(true);
    vi.advanceTimersByTime(219);
    expect(usePanelStore.getState().panels[1]).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(usePanelStore.getState().panels[1]).toBeNull();
    expect(usePanelStore.getState().secondPanelClosing).toBe(false);
    expect(done).toHaveBeenCalledOnce();

    usePanelStore.getState().openInNewPanel("/v/b.md", "b");
    usePanelStore.getState().closePanelAnimated(1, done);
    usePanelStore.getState().openInNewPanel("/v/c.md", "c");
    vi.advanceTimersByTime(500);
    expect(usePanelStore.getState().panels[1]?.path).toBe("/v/c.md");
    expect(done).toHaveBeenCalledOnce();
  });
});

describe("layoutStore.selectView", () => {
  type Layout = Partial<ReturnType<typeof useLayoutStore.getState>>;
  it.each<[string, Layout, string | null, "files" | "outline" | "recent", Layout]>([
    ["current files tab toggles the tree", { sidebarTab: "files", treeOpen: true }, null, "files", { treeOpen: false }],
    ["current outline tab toggles the pane", { sidebarTab: "outline", paneOpen: true }, null, "outline", { paneOpen: false }],
    ["files from another tab opens the tree", { sidebarTab: "outline", treeOpen: false }, null, "files", { sidebarTab: "files", treeOpen: true }],
    ["files with a folder selected keeps the tree", { sidebarTab: "recent", treeOpen: false }, "/v/a", "files", { sidebarTab: "files", treeOpen: false }],
    ["outline from files opens the pane", { sidebarTab: "files", paneOpen: false }, null, "outline", { sidebarTab: "outline", paneOpen: true }],
    ["focus mode: leaves it and stays on the current tab", { focusMode: true, sidebarTab: "files", treeOpen: false }, null, "files", { focusMode: false, sidebarTab: "files", treeOpen: false }],
    ["focus mode: switches tab without toggling", { focusMode: true, sidebarTab: "files", paneOpen: false }, null, "recent", { focusMode: false, sidebarTab: "recent", paneOpen: false }],
  ])("%s", (_name, start, folder, tab, expected) => {
    useLayoutStore.setState(start);
    useVaultStore.setState({ selectedFolder: folder });
    useLayoutStore.getState().selectView(tab);
    expect(useLayoutStore.getState()).toMatchObject(expected);
  });

  it("forceFullView shows everything", () => {
    useLayoutStore.setState({ focusMode: true, sidebarTab: "recent", treeOpen: false, paneOpen: false });
    useLayoutStore.getState().forceFullView();
    expect(useLayoutStore.getState()).toMatchObject({ focusMode: false, sidebarTab: "files", treeOpen: true, paneOpen: true });
  });
});

describe("toastStore and searchStore", () => {
  it("a new toast replaces the old one and restarts the hide timer", () => {
    vi.useFakeTimers();
    const toast = useToastStore.getState();
    toast.show("一");
    vi.advanceTimersByTime(2000);
    toast.show("二", "err", 1000);
    vi.advanceTimersByTime(999);
    expect(useToastStore.getState()).toMatchObject({ message: "二", variant: "err" });
    vi.advanceTimersByTime(1);
    expect(useToastStore.getState().message).toBeNull();
  });

  it("keeps the active match index inside the match list", () => {
    const search = useSearchStore.getState();
    search.setQuery("ab");
    expect(useSearchStore.getState().activeMatchIndex).toBe(0);
    const m = { from: 1, to: 3, lineText: "ab", ranges: [] };
    useSearchStore.getState().setDocMatches([m, m, m]);
    useSearchStore.getState().setActiveMatchIndex(2);
    useSearchStore.getState().setDocMatches([m]);
    expect(useSearchStore.getState().activeMatchIndex).toBe(0);
    useSearchStore.getState().setDocMatches([]);
    expect(useSearchStore.getState().activeMatchIndex).toBe(-1);
    useSearchStore.getState().setQuery("");
    expect(useSearchStore.getState().activeMatchIndex).toBe(-1);
  });
});

describe("historyStore.load", () => {
  const entry = (id: string) => ({ id, label: null, isAuto: false, wordCount: 1, createdAt: 0 });
  it.each([
    ["answers", { entries: [entry("a1")], trash: [] }],
    ["fails", null],
  ])("keeps the newer document's list when the older one's list %s later", async (_name, olderAnswer) => {
    const answers = new Map<string, (value: unknown) => void>();
    const failures = new Map<string, (reason: unknown) => void>();
    installFakeHost({
      list_history: (args) =>
        new Promise((resolve, reject) => {
          answers.set(args.filePath as string, resolve);
          failures.set(args.filePath as string, reject);
        }),
    });
    const older = useHistoryStore.getState().load("/v", "/v/a.md");
    const newer = useHistoryStore.getState().load("/v", "/v/b.md");
    answers.get("/v/b.md")!({ entries: [entry("b1")], trash: [entry("b0")] });
    await newer;
    if (olderAnswer) answers.get("/v/a.md")!(olderAnswer);
    else failures.get("/v/a.md")!("history unreadable");
    await older;
    expect(useHistoryStore.getState()).toMatchObject({ entries: [entry("b1")], trash: [entry("b0")], isLoading: false });
  });
});

describe("displayStore.loadDisplaySettings", () => {
  it.each([
    ["nothing stored yet", () => null, 16],
    ["settings the host cannot read", () => {
      throw "config lock poisoned";
    }, 16],
    ["a stored size", () => ({ fontSize: 20 }), 20],
  ])("%s: the page's body size is the store's", async (_label, answer, size) => {
    installFakeHost({ get_display_settings: answer });
    document.documentElement.style.removeProperty("--font-size-content");
    await useDisplayStore.getState().loadDisplaySettings();
    expect(useDisplayStore.getState().fontSize).toBe(size);
    expect(document.documentElement.style.getPropertyValue("--font-size-content")).toBe(`${size}px`);
  });
});

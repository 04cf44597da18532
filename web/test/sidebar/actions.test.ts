// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppDialogs } from "../../app/appDialogs";
import { flushers, registerEditor } from "../../app/editorRegistry";
import { LEAVING_ERROR, writeDocument } from "../../app/selfWriteGuard";
import { usePanelStore, type Slot } from "../../app/stores/panelStore";
import { useToastStore } from "../../app/stores/toastStore";
import { useVaultStore } from "../../app/stores/vaultStore";
import {
  addFolderAsVault,
  adoptLooseFolder,
  commitRename,
  createArticle,
  createFolder,
  createVault,
  deleteItem,
  enterVault,
  moveItem,
  openArticle,
  revealItem,
} from "../../sidebar/actions";
import { useRenameStore } from "../../sidebar/renameState";
import { ROOT, installFakeVault, type FakeVault } from "./fakeVault";

const p = (rel: string) => `${ROOT}/${rel}`;
let fake: FakeVault;
let unregisters: (() => void)[] = [];

function openVault() {
  useVaultStore.getState().openVault({ name: "笔记", path: ROOT, lastOpenedAt: 1 });
}

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, "error").mockImplementation(() => {});
  fake = installFakeVault({
    "草稿": null,
    "草稿/第一章.md": "开头",
    "草稿/旧稿": null,
    "草稿/旧稿/片段.md": "片段",
    "资料": null,
    "随笔.md": "随笔",
  });
  usePanelStore.getState().closeFile();
  useRenameStore.getState().stop();
  useVaultStore.setState({ expandedFoldersByVault: {} });
  useToastStore.getState().hide();
  openVault();
});

afterEach(() => {
  for (const unregister of unregisters.splice(0)) unregister();
  flushers.clear();
  vi.restoreAllMocks();
});

const slot0 = () => usePanelStore.getState().panels[0];
const scans = () => fake.host.callsOf("scan_vault").length;

describe("renaming", () => {
  it("saves what was typed to the old file first, then keeps the active document open under its new name", async () => {
    usePanelStore.getState().openFile(p("草稿/第一章.md"), "第一章");
    // a dirty editor: its flusher writes the pending text to the path it holds
    flushers.set(0, async () => Boolean(fake.disk.set(slot0()!.path, "开头，又写了一句")));

    await commitRename("document", p("草稿/第一章.md"), "第一章.md", " 序章 ");

    expect(fake.host.callsOf("rename_node")).toEqual([{ vaultRoot: ROOT, path: p("草稿/第一章.md"), newName: "序章.md" }]);
    expect(fake.disk.get(p("草稿/序章.md"))).toBe("开头，又写了一句");
    expect(fake.disk.has(p("草稿/第一章.md"))).toBe(false);
    expect(slot0()).toMatchObject({ path: p("草稿/序章.md"), title: "序章", isDirty: false });
    expect(useVaultStore.getState().fileTree.find((n) => n.name === "草稿")!.children!.map((n) => n.name)).toContain("序章.md");
  });

  it("a renamed folder takes the active document, the selection and the expansions along", async () => {
    usePanelStore.getState().openFile(p("草稿/旧稿/片段.md"), "片段");
    useVaultStore.getState().setSelectedFolder(p("草稿/旧稿"));
    useVaultStore.getState().toggleFolderExpanded(p("草稿"));
    useVaultStore.getState().toggleFolderExpanded(p("草稿/旧稿"));

    await commitRename("folder", p("草稿"), "草稿", "初稿");

    expect(slot0()).toMatchObject({ path: p("初稿/旧稿/片段.md"), title: "片段" });
    expect(useVaultStore.getState().selectedFolder).toBe(p("初稿/旧稿"));
    expect(useVaultStore.getState().expandedFoldersByVault[ROOT]).toEqual([p("初稿"), p("初稿/旧稿")]);
    expect(JSON.parse(localStorage.getItem("expandedFoldersByVault")!)[ROOT]).toEqual([p("初稿"), p("初稿/旧稿")]);
  });

  it("the side panel follows its document too, and the focus stays where it was", async () => {
    usePanelStore.getState().openFile(p("随笔.md"), "随笔");
    usePanelStore.getState().openInNewPanel(p("草稿/第一章.md"), "第一章", false);
    usePanelStore.getState().setFocusedPanel(0);

    await commitRename("document", p("草稿/第一章.md"), "第一章.md", "序章");

    const { panels, focusedPanel } = usePanelStore.getState();
    expect(panels.map((r) => r?.path)).toEqual([p("随笔.md"), p("草稿/序章.md")]);
    expect(focusedPanel).toBe(0);
  });

  it.each([
    ["the same name", "第一章"],
    ["an empty name", "  "],
  ])("%s changes nothing and closes the box", async (_label, text) => {
    useRenameStore.getState().start(p("草稿/第一章.md"), "document");
    await commitRename("document", p("草稿/第一章.md"), "第一章.md", text);
    expect(fake.host.callsOf("rename_node")).toEqual([]);
    expect(useRenameStore.getState().target).toBeNull();
  });

  it("a name the host refuses leaves the file and the panel as they were, the box closed and the tree refreshed", async () => {
    usePanelStore.getState().openFile(p("随笔.md"), "随笔");
    useRenameStore.getState().start(p("随笔.md"), "document");
    fake.failures.rename_node = "invalid name";

    await commitRename("document", p("随笔.md"), "随笔.md", "a,b");

    expect(fake.disk.get(p("随笔.md"))).toBe("随笔");
    expect(slot0()!.path).toBe(p("随笔.md"));
    expect(useRenameStore.getState().target).toBeNull();
    expect(scans()).toBe(1);
  });

  it("the vault is renamed through the registry", async () => {
    await commitRename("vault", ROOT, "笔记", "写作");
    expect(fake.host.callsOf("rename_vault")).toEqual([{ path: ROOT, newName: "写作" }]);
    expect(useVaultStore.getState().current!.name).toBe("写作");
  });
});

describe("moving by drag and drop", () => {
  it.each([
    ["a folder onto itself", "草稿", "草稿"],
    ["a folder into its own subfolder", "草稿", "草稿/旧稿"],
    ["a folder onto the folder it is in", "草稿/旧稿", "草稿"],
    ["a document onto its own folder", "草稿/第一章.md", "草稿"],
  ])("%s does nothing", async (_label, source, target) => {
    await moveItem(p(source), p(target));
    expect(fake.host.callsOf("move_node")).toEqual([]);
    expect(scans()).toBe(0);
  });

  it("the active document dropped on another folder stays open under its new path", async () => {
    usePanelStore.getState().openFile(p("草稿/第一章.md"), "第一章");
    await moveItem(p("草稿/第一章.md"), p("资料"));
    expect(fake.disk.has(p("资料/第一章.md"))).toBe(true);
    expect(slot0()).toMatchObject({ path: p("资料/第一章.md"), title: "第一章" });
  });

  it("a moved folder reopens the active document inside it", async () => {
    usePanelStore.getState().openFile(p("草稿/旧稿/片段.md"), "片段");
    await moveItem(p("草稿/旧稿"), ROOT);
    expect(slot0()).toMatchObject({ path: p("旧稿/片段.md"), title: "片段" });
  });

  it("a refused move is logged, the tree refreshed and the panel left alone", async () => {
    fake.disk.set(p("资料/随笔.md"), "同名");
    usePanelStore.getState().openFile(p("随笔.md"), "随笔");
    await moveItem(p("随笔.md"), p("资料"));
    expect(console.error).toHaveBeenCalled();
    expect(scans()).toBe(1);
    expect(slot0()!.path).toBe(p("随笔.md"));
  });
});

describe("creating", () => {
  it("a subfolder of a collapsed folder expands the parent so its rename box can show", async () => {
    await createFolder(p("草稿"));
    expect(fake.host.callsOf("create_dir")).toEqual([{ vaultRoot: ROOT, parentPath: p("草稿"), name: "新文件夹" }]);
    expect(useVaultStore.getState().expandedFoldersByVault[ROOT]).toEqual([p("草稿")]);
    expect(useRenameStore.getState()).toMatchObject({ target: p("草稿/新文件夹"), kind: "folder" });
  });

  it("an expanded parent stays expanded; a folder in the root expands nothing", async () => {
    useVaultStore.getState().toggleFolderExpanded(p("草稿"));
    await createFolder(p("草稿"));
    await createFolder(ROOT);
    expect(useVaultStore.getState().expandedFoldersByVault[ROOT]).toEqual([p("草稿")]);
    expect(useRenameStore.getState().target).toBe(p("新文件夹"));
  });

  it("a new article gets a free name, opens in the main panel and gets its rename box", async () => {
    fake.disk.set(p("资料/新文件.md"), "");
    usePanelStore.getState().openInNewPanel(p("随笔.md"), "随笔", false);
    await createArticle(p("资料"));
    expect(useRenameStore.getState()).toMatchObject({ target: p("资料/新文件_2.md"), kind: "document" });
    expect(usePanelStore.getState()).toMatchObject({ focusedPanel: 0, activeFile: { path: p("资料/新文件_2.md"), title: "新文件_2" } });
  });

  it.each([
    ["create_dir", () => createFolder(ROOT)],
    ["create_file", () => createArticle(ROOT)],
  ])("a failed %s refreshes and opens no rename box", async (cmd, run) => {
    fake.failures[cmd] = "create failed";
    await run();
    expect(scans()).toBe(1);
    expect(useRenameStore.getState().target).toBeNull();
  });

  it("a loose file's folder allows no file operations", async () => {
    useVaultStore.getState().openVault({ kind: "loose", name: "外部文件", path: "/tmp", lastOpenedAt: 1 });
    await createFolder("/tmp");
    await moveItem("/tmp/a.md", "/tmp/b");
    expect(fake.host.calls).toEqual([]);
  });
});

/**
 * A stand-in editor in `slot` whose text not yet written is `typed.text` (null: clean). It saves
 * through the page's write helper; focusing and releasing it are recorded.
 */
function editorIn(slot: Slot, typed: { text: string | null }, focused: Slot[] = [], released: [string, string | null][] = []) {
  const path = () => usePanelStore.getState().panels[slot]!.path;
  unregisters.push(
    registerEditor(slot, {
      reinit: () => {},
      reconfigure: () => {},
      getView: () => null,
      markdown: () => null,
      flush: async () => {
        if (typed.text === null) return true;
        try {
          await writeDocument(ROOT, path(), typed.text);
        } catch {
          return false;
        }
        typed.text = null;
        return true;
      },
      release: () => released.push([path(), typed.text]),
      focus: () => focused.push(slot),
    }),
  );
}

/** Runs `during` while the host deletes, then lets the host's own delete (or `refuse`) answer. */
function whileDeleting(during: () => Promise<void>, refuse?: string) {
  const remove = fake.host.handlers.delete_node;
  fake.host.handlers.delete_node = async (args) => {
    await during();
    if (refuse) throw refuse;
    return remove(args);
  };
}

describe("returning to the editor", () => {
  it.each([
    ["Enter", true, [0]],
    ["a press elsewhere", false, []],
  ])("a rename box left with %s gives the keyboard to the focused editor: %j", async (_how, thenWrite, expected) => {
    const focused: Slot[] = [];
    editorIn(0, { text: null }, focused);
    usePanelStore.getState().openFile(p("随笔.md"), "随笔");
    await commitRename("document", p("随笔.md"), "随笔.md", "散文", thenWrite);
    expect(slot0()!.path).toBe(p("散文.md"));
    expect(focused).toEqual(expected);
  });
});

describe("deleting", () => {
  it("an open document's panel closes: what was typed before is in the trash, what was typed meanwhile is released", async () => {
    usePanelStore.getState().openFile(p("草稿/第一章.md"), "第一章");
    usePanelStore.getState().openInNewPanel(p("随笔.md"), "随笔", false);
    const typed = { text: "删除前写的" as string | null };
    const released: [string, string | null][] = [];
    editorIn(0, typed, [], released);
    editorIn(1, { text: null }, [], released);
    let trashed: string | null | undefined;
    let writeMeanwhile: unknown;
    whileDeleting(async () => {
      trashed = fake.disk.get(p("草稿/第一章.md"));
      typed.text = "删除时写的";
      writeMeanwhile = await writeDocument(ROOT, p("草稿/第一章.md"), typed.text).catch((err) => err);
    });

    await deleteItem(p("草稿"));

    expect(trashed).toBe("删除前写的");
    expect(writeMeanwhile).toBe(LEAVING_ERROR);
    expect(fake.disk.has(p("草稿/第一章.md"))).toBe(false);
    expect(usePanelStore.getState().panels.map((r) => r?.path ?? null)).toEqual([null, p("随笔.md")]);
    expect(released).toEqual([[p("草稿/第一章.md"), "删除时写的"]]);
    // Gone for good, so the name is free again.
    await writeDocument(ROOT, p("草稿/第一章.md"), "新的一章");
    expect(fake.disk.get(p("草稿/第一章.md"))).toBe("新的一章");
  });

  it("a delete the host refuses keeps the document open, says why, and writes what was typed meanwhile", async () => {
    usePanelStore.getState().openFile(p("随笔.md"), "随笔");
    const typed = { text: null as string | null };
    editorIn(0, typed);
    whileDeleting(async () => {
      typed.text = "删除时写的";
      await writeDocument(ROOT, p("随笔.md"), typed.text).catch(() => {});
    }, "trash not available");

    await deleteItem(p("随笔.md"));

    expect(slot0()!.path).toBe(p("随笔.md"));
    expect(useToastStore.getState()).toMatchObject({ message: "删除失败：trash not available", variant: "err" });
    expect(fake.disk.get(p("随笔.md"))).toBe("删除时写的");
  });

  it("sends the folder to the trash, refreshes and drops a selection inside it", async () => {
    useVaultStore.getState().setSelectedFolder(p("草稿/旧稿"));
    await deleteItem(p("草稿"));
    expect(fake.host.callsOf("delete_node")).toEqual([{ vaultRoot: ROOT, path: p("草稿") }]);
    expect(fake.disk.has(p("草稿/第一章.md"))).toBe(false);
    expect(useVaultStore.getState().selectedFolder).toBeNull();
    expect(useVaultStore.getState().fileTree.map((n) => n.name)).not.toContain("草稿");
  });
});

describe("opening vaults", () => {
  it.each([
    ["a readable last file opens", p("草稿/第一章.md"), p("草稿/第一章.md")],
    ["an unreadable last file leaves the panels empty", p("不存在.md"), undefined],
  ])("%s", async (_label, lastFile, shown) => {
    useVaultStore.getState().closeVault();
    usePanelStore.getState().openFile(p("随笔.md"), "随笔", false);
    await enterVault({ name: "笔记", path: ROOT, lastOpenedAt: 5, lastFile });
    expect(fake.host.callsOf("touch_vault")).toEqual([{ path: ROOT }]);
    expect(useVaultStore.getState().current!.path).toBe(ROOT);
    expect(slot0()?.path).toBe(shown);
    expect(fake.host.callsOf("save_last_session")).toEqual([]);
  });

  it("creating a vault makes its folder, registers it and opens it", async () => {
    fake.host.handlers.create_vault_folder = ({ parent, name }) => `${parent}/${name}`;
    fake.host.handlers.add_vault = ({ name, path }) => ({ name, path, lastOpenedAt: 0 });
    expect(await createVault("/home/u", "  新书架 ")).toBeNull();
    expect(fake.host.callsOf("create_vault_folder")).toEqual([{ parent: "/home/u", name: "新书架" }]);
    expect(fake.host.callsOf("add_vault")).toEqual([{ name: "新书架", path: "/home/u/新书架" }]);
    expect(useVaultStore.getState().current!.path).toBe("/home/u/新书架");
  });

  it.each([
    ["the folder", "create_vault_folder", "folder already exists"],
    ["the registration", "add_vault", "config write failed"],
  ])("when the host refuses %s, the dialog gets its answer and no vault opens", async (_label, cmd, answer) => {
    fake.host.handlers.create_vault_folder = ({ parent, name }) => `${parent}/${name}`;
    fake.host.handlers[cmd] = () => {
      throw answer;
    };
    expect(await createVault("/home/u", "旧书架")).toBe(`创建书架失败：${answer}`);
    expect(useVaultStore.getState().current!.path).toBe(ROOT);
    expect(fake.host.callsOf("touch_vault")).toEqual([]);
  });

  it.each([
    ["created", () => createVault("/home/u", "新书架"), "/home/u/新书架"],
    ["added from a folder", () => addFolderAsVault("/home/u/新书架"), "/home/u/新书架"],
    ["added again, with a last file", () => addFolderAsVault(ROOT), p("草稿")],
  ])("a vault just %s shows its root's articles, or its last file's", async (_label, run, selected) => {
    fake.host.handlers.create_vault_folder = ({ parent, name }) => `${parent}/${name}`;
    fake.host.handlers.add_vault = ({ name, path }) =>
      path === ROOT ? { name, path, lastOpenedAt: 1, lastFile: p("草稿/第一章.md") } : { name, path, lastOpenedAt: 0 };
    await run();
    expect(useVaultStore.getState().selectedFolder).toBe(selected);
  });

  it("a loose file's folder becomes a vault with the file still open", async () => {
    useVaultStore.getState().openVault({ kind: "loose", name: "外部文件", path: ROOT, lastOpenedAt: 1 });
    usePanelStore.getState().openFile(p("随笔.md"), "随笔", false);
    fake.host.handlers.add_vault = ({ name, path }) => ({ name, path, lastOpenedAt: 0 });
    await adoptLooseFolder();
    expect(fake.host.callsOf("add_vault")).toEqual([{ name: "笔记", path: ROOT }]);
    expect(useVaultStore.getState().current).toMatchObject({ path: ROOT, name: "笔记" });
    expect(useVaultStore.getState().current!.kind).toBeUndefined();
    expect(slot0()!.path).toBe(p("随笔.md"));
  });
});

describe("failures are shown with the host's answer", () => {
  const vault = { name: "笔记", path: ROOT, lastOpenedAt: 1 };
  it.each([
    ["新建文件夹", "create_dir", "access denied", () => createFolder(ROOT)],
    ["新建文章", "create_file", "access denied", () => createArticle(ROOT)],
    ["重命名", "rename_node", "name already taken", () => commitRename("document", p("随笔.md"), "随笔.md", "散文")],
    ["重命名书架", "rename_vault", "vault not found", () => commitRename("vault", ROOT, "笔记", "写作")],
    ["移动", "move_node", "access denied", () => moveItem(p("随笔.md"), p("资料"))],
    ["删除", "delete_node", "trash failed", () => deleteItem(p("随笔.md"))],
    ["在资源管理器中显示", "reveal_in_explorer", "no file manager", () => revealItem(p("随笔.md"))],
    ["添加书架", "add_vault", "path not found", () => addFolderAsVault("/home/u/新书架")],
    ["记录书架打开时间", "touch_vault", "config write failed", () => enterVault(vault)],
    ["读取书架", "scan_vault", "scan failed", () => createFolder(ROOT)],
  ])("%s", async (action, cmd, answer, run) => {
    fake.host.handlers[cmd] = () => {
      throw answer;
    };
    await run();
    expect(useToastStore.getState()).toMatchObject({ message: `${action}失败：${answer}`, variant: "err" });
  });

  it("a vault gone from disk opens the missing-vault dialog instead", async () => {
    fake.host.handlers.scan_vault = () => {
      throw "vault not found";
    };
    await createFolder(ROOT);
    expect(useAppDialogs.getState().missingVault).toMatchObject({ path: ROOT });
    useAppDialogs.getState().dismissMissingVault();
  });
});

describe("opening an article", () => {
  it.each([
    ["another document replaces the main panel and records the session", "随笔.md", true],
    ["the document already in the main panel keeps its unsaved mark", "草稿/第一章.md", false],
  ])("%s", async (_label, rel, recorded) => {
    usePanelStore.getState().openFile(p("草稿/第一章.md"), "第一章", false);
    usePanelStore.getState().setDirty(true, 0);
    await openArticle(p(rel));
    expect(slot0()!.path).toBe(p(rel));
    expect(slot0()!.isDirty).toBe(!recorded);
    expect(fake.host.callsOf("save_last_session").length).toBe(recorded ? 1 : 0);
  });
});

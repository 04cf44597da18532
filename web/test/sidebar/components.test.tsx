// @vitest-environment happy-dom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { useLayoutStore } from "../../app/stores/layoutStore";
import { loadPreviewReader, usePreviewStore } from "../../app/stores/previewStore";
import { useVaultStore } from "../../app/stores/vaultStore";
import type { Vault } from "../../app/types";
import { createFolder } from "../../sidebar/actions";
import { ArticleList } from "../../sidebar/ArticleList";
import { FolderTree } from "../../sidebar/FolderTree";
import { useRenameStore } from "../../sidebar/renameState";
import { WelcomePage } from "../../sidebar/WelcomePage";
import { settle } from "../app/fakeHost";
import { ROOT, installFakeVault, type FakeVault } from "./fakeVault";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const p = (rel: string) => `${ROOT}/${rel}`;
let root: Root;
let place: HTMLElement;
let fake: FakeVault;

async function render(node: React.ReactNode) {
  await act(async () => root.render(node));
}
const text = () => place.textContent ?? "";
const key = (el: Element, k: string) => el.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true }));

// The page loads the preview reader with the editor's code; here it is there from the start.
beforeAll(async () => {
  await loadPreviewReader();
});

beforeEach(async () => {
  localStorage.clear();
  vi.spyOn(console, "error").mockImplementation(() => {});
  fake = installFakeVault({
    "草稿": null,
    "草稿/第一章.md": "第一章的开头",
    "草稿/第二章.md": "第二章写了更多的字",
    "草稿/旧稿": null,
    "草稿/旧稿/片段.md": "片段",
    "随笔.md": "随笔",
  });
  useRenameStore.getState().stop();
  useLayoutStore.setState({ focusMode: false, sidebarTab: "files" });
  useVaultStore.setState({ expandedFoldersByVault: {} });
  useVaultStore.getState().openVault({ name: "笔记", path: ROOT, lastOpenedAt: 1 });
  await useVaultStore.getState().refreshTree();
  place = document.createElement("div");
  document.body.append(place);
  root = createRoot(place);
});

afterEach(async () => {
  await act(async () => root.unmount());
  place.remove();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("rename box and the watcher", () => {
  it("a subfolder created in a collapsed folder shows its rename box; closing it lets refreshes run again", async () => {
    await render(<FolderTree />);
    expect(text()).not.toContain("旧稿");
    await act(() => createFolder(p("草稿")));
    const box = place.querySelector<HTMLInputElement>("input.sb-rename")!;
    expect(box.value).toBe("新文件夹");
    expect(text()).toContain("旧稿");
    expect(useVaultStore.getState().isRenaming).toBe(true);
    await act(async () => key(box, "Escape"));
    expect(place.querySelector("input.sb-rename")).toBeNull();
    expect(useVaultStore.getState().isRenaming).toBe(false);
  });

  it("a rename target that is not on screen never holds the refresh back", async () => {
    await render(<FolderTree />);
    await act(async () => useRenameStore.getState().start(p("草稿/旧稿"), "folder"));
    expect(place.querySelector("input.sb-rename")).toBeNull();
    expect(useVaultStore.getState().isRenaming).toBe(false);
  });

  it("Enter commits the trimmed name", async () => {
    await render(<FolderTree />);
    await act(async () => useRenameStore.getState().start(p("草稿"), "folder"));
    const box = place.querySelector<HTMLInputElement>("input.sb-rename")!;
    await act(async () => {
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      setValue.call(box, " 初稿 ");
      box.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await act(async () => {
      key(box, "Enter");
      await settle();
    });
    expect(fake.host.callsOf("rename_node")).toEqual([{ vaultRoot: ROOT, path: p("草稿"), newName: "初稿" }]);
    expect(text()).toContain("初稿");
    expect(useVaultStore.getState().isRenaming).toBe(false);
  });
});

describe("article list", () => {
  it.each([
    ["no folder selected", null, "选择左侧文件夹查看文章"],
    ["a folder holding only a subfolder", "草稿/旧稿", "此文件夹暂无文章"],
  ])("empty state: %s", async (_label, folder, shown) => {
    fake.disk.delete(p("草稿/旧稿/片段.md"));
    fake.disk.set(p("草稿/旧稿/更旧"), null);
    await useVaultStore.getState().refreshTree();
    useVaultStore.getState().setSelectedFolder(folder && p(folder));
    await render(<ArticleList />);
    expect(text()).toContain(shown);
  });

  it("lists the folder's own documents only, with counts and previews once read", async () => {
    useVaultStore.getState().setSelectedFolder(p("草稿"));
    await act(async () => {
      root.render(<ArticleList />);
      await settle();
    });
    await act(() => settle());
    const titles = [...place.querySelectorAll(".sb-article-title span")].map((e) => e.textContent);
    // pinyin order: 第二 (di er) before 第一 (di yi)
    expect(titles).toEqual(["第二章", "第一章"]);
    expect(text()).not.toContain("片段");
    const words = (s: string) => usePreviewStore.getState().cache[p(s)].words;
    expect(text()).toContain(`2 篇 · ${words("草稿/第一章.md") + words("草稿/第二章.md")} 字`);
    const metas = [...place.querySelectorAll(".sb-article-meta")].map((e) => e.textContent);
    expect(metas[0]).toMatch(new RegExp(`^\\d+/\\d+/\\d+ · ${words("草稿/第二章.md")} 字$`));
    expect(text()).toContain("第二章写了更多的字");
  });

  it("a collapsed list keeps what it showed and asks for no previews", async () => {
    useVaultStore.getState().setSelectedFolder(ROOT);
    useLayoutStore.setState({ focusMode: true });
    await render(<ArticleList />);
    expect(fake.host.callsOf("read_file")).toEqual([]);
    await act(async () => useLayoutStore.setState({ focusMode: false }));
    await act(() => settle());
    expect(fake.host.callsOf("read_file").map((a) => a.path)).toEqual([p("随笔.md")]);
    await act(async () => useVaultStore.getState().setSelectedFolder(null));
    expect(text()).toContain("随笔");
  });
});

describe("welcome page", () => {
  const vaults: Vault[] = [
    { name: "笔记", path: "/home/u/笔记", lastOpenedAt: 100 },
    { name: "小说", path: "/home/u/小说", lastOpenedAt: 0 },
  ];

  beforeEach(() => {
    useVaultStore.getState().closeVault();
    let registered = [...vaults];
    fake.host.handlers.list_vaults = () => registered;
    fake.host.handlers.remove_vault = ({ path }) => {
      registered = registered.filter((v) => v.path !== path);
      return null;
    };
  });

  const removeButtons = () => [...place.querySelectorAll<HTMLButtonElement>("button.wl-remove")];

  it("the remove question withdraws itself after 5 seconds", async () => {
    vi.useFakeTimers();
    await render(<WelcomePage />);
    await act(async () => removeButtons()[1].click());
    expect(text()).toContain("仅从列表移除，书架文件不受影响");
    await act(async () => vi.advanceTimersByTime(4999));
    expect(text()).toContain("仅从列表移除，书架文件不受影响");
    await act(async () => vi.advanceTimersByTime(1));
    expect(text()).not.toContain("仅从列表移除");
    expect(fake.host.callsOf("remove_vault")).toEqual([]);
  });

  it("removing drops the vault from the list and touches no files", async () => {
    await render(<WelcomePage />);
    expect(text()).toContain("尚未打开");
    await act(async () => removeButtons()[1].click());
    const confirm = [...place.querySelectorAll("button")].find((b) => b.textContent === "移除")!;
    await act(async () => {
      confirm.click();
      await settle();
    });
    expect(fake.host.callsOf("remove_vault")).toEqual([{ path: "/home/u/小说" }]);
    expect(text()).not.toContain("小说");
    expect(fake.host.callsOf("delete_node")).toEqual([]);
  });

  it.each([
    ["search matching nothing", "不存在", "无匹配书架"],
    ["search by path, case-insensitive", "/HOME/U/小", "小说"],
  ])("%s", async (_label, query, shown) => {
    await render(<WelcomePage />);
    const input = place.querySelector<HTMLInputElement>("input[placeholder='搜索书架...']")!;
    await act(async () => {
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      setValue.call(input, query);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect(text()).toContain(shown);
  });

  it("no vaults at all", async () => {
    fake.host.handlers.list_vaults = () => [];
    await render(<WelcomePage />);
    expect(text()).toContain("还没有书架，请创建或打开一个");
  });
});

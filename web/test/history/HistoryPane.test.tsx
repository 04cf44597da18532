// @vitest-environment happy-dom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { registerEditor } from "../../app/editorRegistry";
import { useHistoryStore } from "../../app/stores/historyStore";
import { usePanelStore, type PanelRecord } from "../../app/stores/panelStore";
import { useToastStore } from "../../app/stores/toastStore";
import { useVaultStore } from "../../app/stores/vaultStore";
import type { HistoryEntry, HistoryMeta } from "../../app/types";
import { HistoryPane } from "../../history";
import { installFakeHost, settle, type FakeHost } from "../app/fakeHost";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const doc: PanelRecord = { path: "/v/a.md", title: "a", isDirty: false };
const preview: PanelRecord = { path: "/v/.history/a.md/snap_1.md", title: "📷 初稿", isDirty: false, readonly: true };
const nowSeconds = Math.floor(Date.now() / 1000);
const entry = (id: string, label: string | null, wordCount = 12): HistoryEntry => ({
  id,
  label,
  isAuto: id.startsWith("auto"),
  wordCount,
  createdAt: nowSeconds - 300,
});

let root: Root;
let place: HTMLElement;
let host: FakeHost;
let meta: HistoryMeta;
let unregister: () => void;

const text = () => document.body.textContent ?? "";
const button = (label: string) =>
  [...document.body.querySelectorAll("button")].find((b) => b.textContent?.trim() === label || b.getAttribute("aria-label") === label);
const click = async (el: Element | undefined) => {
  expect(el).toBeTruthy();
  await act(async () => {
    (el as HTMLElement).click();
    await settle();
  });
};
const rowTitles = (selector: string) => [...place.querySelectorAll(`${selector} .hp-title`)].map((e) => e.textContent);

async function typeName(value: string, key: string) {
  const field = place.querySelector<HTMLInputElement>("input.hp-name")!;
  await act(async () => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(field, value);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await act(async () => {
    field.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
    await settle();
  });
}

async function openRowMenu(id: string) {
  await click(place.querySelector(`.hp-row[data-id="${id}"] .hp-more`)!);
  await act(() => new Promise((r) => requestAnimationFrame(r)));
  return [...document.body.querySelectorAll(".context-menu-item")].map((e) => e.textContent);
}

beforeEach(async () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  meta = { entries: [entry("snap_2", null, 1234), entry("auto_3", null), entry("snap_1", "初稿")], trash: [] };
  host = installFakeHost({
    list_history: () => structuredClone(meta),
    get_snapshot_path: (a) => `/v/.history/a.md/${a.snapshotId}.md`,
    read_file: () => "快照\n",
  });
  useVaultStore.getState().openVault({ name: "书", path: "/v", lastOpenedAt: 0 });
  usePanelStore.setState({ panels: [doc, null], focusedPanel: 0, activeFile: doc, reloadKeys: [0, 0] });
  useHistoryStore.getState().reset();
  useToastStore.getState().hide();
  unregister = registerEditor(0, { reinit() {}, reconfigure() {}, getView: () => null, flush: async () => true, markdown: () => "正文\n" });
  place = document.createElement("div");
  document.body.append(place);
  root = createRoot(place);
  await act(async () => {
    root.render(<HistoryPane />);
    await settle();
  });
});

afterEach(async () => {
  await act(async () => root.unmount());
  place.remove();
  unregister();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("the lists", () => {
  it("shows snapshots and automatic records apart, with name, count and age", () => {
    expect(host.callsOf("list_history")).toEqual([{ vaultRoot: "/v", filePath: "/v/a.md" }]);
    const sections = [...place.querySelectorAll(".hp-section")];
    expect(sections.map((s) => s.querySelector(".hp-section-title")?.textContent)).toEqual(["快照", "自动记录"]);
    expect([...sections[0].querySelectorAll(".hp-title")].map((e) => e.textContent)).toEqual(["snap_2", "初稿"]);
    expect([...sections[1].querySelectorAll(".hp-title")].map((e) => e.textContent)).toEqual(["5 分钟前"]);
    expect(sections[0].querySelector(".hp-meta")?.textContent).toBe("1,234 字 · 5 分钟前");
  });

  it.each<[string, boolean, string[]]>([
    ["loading", true, ["加载中…", "暂无自动记录"]],
    ["empty", false, ["暂无快照", "暂无自动记录"]],
  ])("an %s history says so", async (_name, isLoading, shown) => {
    await act(async () => useHistoryStore.setState({ entries: [], isLoading }));
    expect([...place.querySelectorAll(".hp-empty")].map((e) => e.textContent)).toEqual(shown);
  });

  it("follows the document: another file lists its own history, a preview keeps the document's", async () => {
    await act(async () => {
      usePanelStore.getState().openInNewPanel(preview.path, preview.title, true);
      await settle();
    });
    expect(host.callsOf("list_history")).toHaveLength(1);
    await act(async () => {
      usePanelStore.getState().openFile("/v/b.md", "b", false);
      await settle();
    });
    expect(host.callsOf("list_history").at(-1)).toEqual({ vaultRoot: "/v", filePath: "/v/b.md" });
  });
});

describe("新建快照", () => {
  it("an empty name is the time of day", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2024, 2, 7, 14, 5));
    await click(button("新建快照"));
    const field = place.querySelector<HTMLInputElement>("input.hp-name")!;
    expect(field.placeholder).toBe("快照名称…");
    expect(document.activeElement).toBe(field);
    await typeName("   ", "Enter");
    expect(host.callsOf("save_snapshot").map((a) => a.label)).toEqual(["快照 14:05"]);
    expect(place.querySelector("input.hp-name")).toBeNull();
  });

  it("Enter saves the trimmed name; Escape closes without saving", async () => {
    await click(button("新建快照"));
    await typeName("  第二稿 ", "Enter");
    await click(button("新建快照"));
    await typeName("不要", "Escape");
    expect(host.callsOf("save_snapshot").map((a) => a.label)).toEqual(["第二稿"]);
    expect(place.querySelector("input.hp-name")).toBeNull();
  });

  it("is disabled while a read-only preview has the focus", async () => {
    await act(async () => usePanelStore.getState().openInNewPanel(preview.path, preview.title, true));
    expect(button("新建快照")?.hasAttribute("disabled")).toBe(true);
  });
});

describe("the row menu", () => {
  it.each<[string, string, string[]]>([
    ["a snapshot", "snap_1", ["在新分页中打开", "恢复此版本", "在文件管理器中显示", "删除"]],
    ["an automatic record", "auto_3", ["在新分页中打开", "恢复此版本"]],
  ])("offers for %s", async (_name, id, items) => {
    expect(await openRowMenu(id)).toEqual(items);
  });

  it("restores after the question, and only when confirmed", async () => {
    await openRowMenu("snap_1");
    await click(button("恢复此版本"));
    expect(document.querySelector(".dialog-title")?.textContent).toBe("恢复此版本？");
    expect(text()).toContain("当前内容将被替换。恢复前会自动保存一个快照作为退路。");
    await click(button("取消"));
    expect(host.callsOf("write_file")).toEqual([]);
    await openRowMenu("snap_1");
    await click(button("恢复此版本"));
    await click(button("确认恢复"));
    expect(host.callsOf("write_file")).toEqual([{ vaultRoot: "/v", path: "/v/a.md", content: "快照\n" }]);
    expect(document.querySelector(".dialog-title")).toBeNull();
  });

  it("a failed folder opening is shown", async () => {
    host.handlers.open_snapshot_dir = () => Promise.reject("open failed");
    await openRowMenu("snap_1");
    await click(button("在文件管理器中显示"));
    expect(useToastStore.getState()).toMatchObject({ message: "打开快照文件夹失败：open failed", variant: "err" });
  });
});

describe("快照回收站", () => {
  it("deleting moves the snapshot into the trash; it can come back or go for good", async () => {
    await click(place.querySelector(".hp-trash-toggle")!);
    expect(text()).toContain("暂无已删除快照");
    await openRowMenu("snap_1");
    await click(button("删除"));
    expect(rowTitles(".hp-section")).toEqual(["snap_2", "5 分钟前"]);
    expect(rowTitles(".hp-trash-list")).toEqual(["初稿"]);
    await click(place.querySelector('.hp-trash-row[data-id="snap_1"] .hp-trash-btn:not(.danger)')!);
    expect(rowTitles(".hp-section")).toEqual(["初稿", "snap_2", "5 分钟前"]);
    await openRowMenu("snap_2");
    await click(button("删除"));
    await click(place.querySelector('.hp-trash-row[data-id="snap_2"] .hp-trash-btn.danger')!);
    expect(rowTitles(".hp-trash-list")).toEqual([]);
    expect(host.calls.map((c) => c.cmd).filter((c) => c !== "list_history")).toEqual([
      "delete_snapshot",
      "restore_from_trash",
      "delete_snapshot",
      "purge_from_trash",
    ]);
  });

  it("a failed trash action is shown and changes nothing", async () => {
    meta.trash = [entry("snap_9", "旧")];
    await act(async () => {
      await useHistoryStore.getState().load("/v", "/v/a.md");
    });
    host.handlers.purge_from_trash = () => Promise.reject("meta write failed");
    await click(place.querySelector(".hp-trash-toggle")!);
    await click(place.querySelector(".hp-trash-btn.danger")!);
    expect(rowTitles(".hp-trash-list")).toEqual(["旧"]);
    expect(useToastStore.getState()).toMatchObject({ message: "彻底删除快照失败：meta write failed", variant: "err" });
  });
});

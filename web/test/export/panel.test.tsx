// @vitest-environment jsdom
// The export panel: sections, cards, footer, the export action and the previews.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import type { EditorView } from "prosemirror-view";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { parseMarkdown } from "../../editor";
import { registerEditor } from "../../app/editorRegistry";
import { useDisplayStore } from "../../app/stores/displayStore";
import { useLayoutStore } from "../../app/stores/layoutStore";
import { usePanelStore } from "../../app/stores/panelStore";
import { useToastStore } from "../../app/stores/toastStore";
import { useVaultStore } from "../../app/stores/vaultStore";
import { previewPart } from "../../export/cardExporters";
import { ExportPanel } from "../../export/panel/ExportPanel";
import { useExportPanelState } from "../../export/panel/panelState";
import { SECTIONS } from "../../export/panel/sections";
import { DEFAULT_EXPORT_SETTINGS, useExportSettingsStore } from "../../export/settings/exportSettingsStore";
import { installFakeHost, type FakeHost } from "../app/fakeHost";


(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: FakeHost;
let root: Root;
let container: HTMLElement;
let unregister: (() => void) | null = null;

function showDocument(markdown: string) {
  const doc = parseMarkdown(markdown);
  const view = { state: { doc } } as unknown as EditorView;
  unregister = registerEditor(0, { reinit() {}, reconfigure() {}, getView: () => view, flush: async () => true, markdown: () => markdown });
  usePanelStore.getState().openFile("/v/稿子.md", "稿子", false);
}

const $ = (selector: string) => document.body.querySelector<HTMLElement>(selector);
const text = (selector: string) => $(selector)?.textContent ?? null;
const click = (selector: string) => act(() => $(selector)!.click());
const footer = () => text(".xp-status");

async function openPanel() {
  await act(async () => useLayoutStore.getState().openExport());
}

beforeEach(async () => {
  host = installFakeHost();
  useVaultStore.getState().openVault({ name: "v", path: "/v", lastOpenedAt: 1 });
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () => root.render(<ExportPanel />));
});

afterEach(async () => {
  await act(async () => root.unmount());
  container.remove();
  unregister?.();
  unregister = null;
  useLayoutStore.getState().closeExport();
  usePanelStore.getState().closeFile();
  useExportPanelState.setState({ chosen: {}, message: null, busy: false });
  useExportSettingsStore.setState(structuredClone(DEFAULT_EXPORT_SETTINGS));
  vi.useRealTimers();
});

describe("panel layout", () => {
  it("opens on the Word section with every section, its header and an idle footer", async () => {
    await openPanel();
    expect([...document.querySelectorAll(".xp-nav-item")].map((b) => b.textContent)).toEqual(
      SECTIONS.map((s) => `${s.nav}${s.cards.length}`),
    );
    expect(text(".xp-title")).toBe("Word · 文学 / 论文");
    expect(text(".xp-desc")).toBe("朴素审稿格式 · 宋体小四 · 首行缩进 2 字");
    expect(text(".xp-doc")).toBe("—");
    expect(footer()).toBe("已选：— 请选择一个模板");
    expect(($(".xp-action") as HTMLButtonElement).disabled).toBe(true);
  });

  it("shows the document title and its counts, and the chosen card in the footer", async () => {
    showDocument("正文");
    usePanelStore.getState().setWordCountStats({ words: 12345, chars: 0, charsNoSpace: 0, paragraphs: 67, readingMinutes: 31, selectedWords: 0 });
    await openPanel();
    expect(text(".xp-doc")).toBe("稿子12,345 字 · 67 段");
    await click('[data-card="word-custom"]');
    expect(footer()).toBe("已选：自定义 · 字体 · 字号 · 行距可调");
    expect(($(".xp-action") as HTMLButtonElement).disabled).toBe(false);
    expect([...document.querySelectorAll(".xp-group-title")].map((t) => t.textContent)).toEqual(["排版设置", "补全投稿信息"]);
  });

  it("shows the submission fields only while the switch is on and stores what is typed", async () => {
    await openPanel();
    await click('[data-card="word-standard"]');
    expect(document.querySelector(".xp-tabs")).toBeNull();
    await click('[aria-label="补全投稿信息"]');
    await click('[role="tab"]:nth-child(2)');
    const title = document.querySelector<HTMLInputElement>('input[placeholder="论文标题"]')!;
    act(() => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(title, "论青帆");
      title.dispatchEvent(new Event("input", { bubbles: true }));
    });
    const { submission } = useExportSettingsStore.getState();
    expect(submission.enabled).toBe(true);
    expect(submission.tab).toBe("academic");
    expect(submission.academic.title).toBe("论青帆");
    expect(submission.lit).toEqual({ author: "", genre: "短篇", includeWordCount: true });
  });

  it("reopens on the Word section with no message, each section keeping its card", async () => {
    await openPanel();
    await click('[data-card="word-standard"]');
    await click('[data-section="pdf"]');
    await click('[data-card="pdf-standard"]');
    act(() => useExportPanelState.getState().setMessage({ text: "出错了", tone: "err" }));
    await act(async () => useLayoutStore.getState().closeExport());
    await openPanel();
    expect(text(".xp-title")).toBe("Word · 文学 / 论文");
    expect(footer()).toBe("已选：文学 / 论文 · 通用朴素审稿排版");
    await click('[data-section="pdf"]');
    expect($(".xp-card.chosen")?.dataset.card).toBe("pdf-standard");
  });

  it("closes on Escape and on a press on the overlay", async () => {
    await openPanel();
    act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    expect(useLayoutStore.getState().exportOpen).toBe(false);
    await openPanel();
    act(() => void $(".xp-overlay")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect(useLayoutStore.getState().exportOpen).toBe(false);
  });
});

describe("font choices", () => {
  const typeInto = (input: HTMLInputElement, value: string) =>
    act(() => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, value);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });

  it("lists the system fonts once, filters them, and picks or clears a font", async () => {
    let release: (fonts: string[]) => void = () => {};
    host.handlers.list_system_fonts = () => new Promise((resolve) => (release = resolve));
    await openPanel();
    await click('[data-card="word-custom"]');
    await click(".xp-font-current");
    expect(text(".xp-font-list")).toBe("黑体（跟随预设）正在读取系统字体…");
    await act(async () => release(["Noto Serif CJK SC", "DejaVu Sans", "Noto Sans Mono"]));
    typeInto($('input[placeholder="搜索系统字体"]') as HTMLInputElement, "noto");
    expect([...document.querySelectorAll(".xp-font-item")].map((b) => b.textContent)).toEqual(["黑体（跟随预设）", "Noto Serif CJK SC", "Noto Sans Mono"]);
    typeInto($('input[placeholder="搜索系统字体"]') as HTMLInputElement, "xyz");
    expect(text(".xp-font-empty")).toBe("未找到匹配字体");
    typeInto($('input[placeholder="搜索系统字体"]') as HTMLInputElement, "dejavu");
    await click(".xp-font-item:nth-child(2)");
    expect(useExportSettingsStore.getState().wordProParams.titleFontFamily).toBe("DejaVu Sans");
    expect(text(".xp-font-current")).toBe("DejaVu Sans");
    await click(".xp-font-current");
    await click(".xp-font-item:first-child");
    expect(useExportSettingsStore.getState().wordProParams.titleFontFamily).toBe("");
    expect(host.callsOf("list_system_fonts")).toHaveLength(1);
  });

  it("offers the editor's custom font only when one is set; a listed font clears it", async () => {
    await openPanel();
    await click('[data-section="mp-long"]');
    await click('[data-card="long-dark"]');
    const custom = () => [...document.querySelectorAll<HTMLButtonElement>(".xp-pill")].find((b) => b.textContent === "自定义")!;
    expect(custom().disabled).toBe(true);
    act(() => useDisplayStore.setState({ customFont: "霞鹜文楷" }));
    expect(custom().disabled).toBe(false);
    await act(async () => custom().click());
    expect(useExportSettingsStore.getState().longProParams).toMatchObject({ font: "default", customFont: "霞鹜文楷" });
    expect(custom().getAttribute("aria-checked")).toBe("true");
    await act(async () => [...document.querySelectorAll<HTMLButtonElement>(".xp-pill")].find((b) => b.textContent === "小赖字体")!.click());
    expect(useExportSettingsStore.getState().longProParams).toMatchObject({ font: "xiaolai", customFont: "" });
    act(() => useDisplayStore.setState({ customFont: "" }));
  });
});

describe("the export action", () => {
  async function choose(section: string, card: string) {
    await openPanel();
    await click(`[data-section="${section}"]`);
    await click(`[data-card="${card}"]`);
  }
  /** Presses the action and waits (without moving fake clocks) until the export has finished. */
  const runAction = () =>
    act(async () => {
      $(".xp-action")!.click();
      const end = Date.now() + 20000;
      while (useExportPanelState.getState().busy && Date.now() < end) await new Promise((r) => setImmediate(r));
    });

  it("reports a missing editor", async () => {
    await choose("basic", "html-basic");
    await runAction();
    expect(footer()).toBe("未找到编辑器");
  });

  it("saves HTML where the writer chose, says so and clears the message after three seconds", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    showDocument("# 标题\n\n正文");
    host.handlers["shell:dialog_save"] = () => "/out/稿子.html";
    await choose("basic", "html-standard");
    await runAction();
    const [dialog] = host.callsOf("shell:dialog_save");
    expect(dialog).toEqual({ filters: [{ name: "HTML 文件", extensions: ["html"] }], defaultPath: "稿子.html" });
    const [write] = host.callsOf("write_binary_file");
    expect(write.path).toBe("/out/稿子.html");
    expect(new TextDecoder().decode(Uint8Array.from(write.data as number[]))).toContain("<h1 id=\"标题\">标题</h1>");
    expect(footer()).toBe("已保存");
    await act(async () => vi.advanceTimersByTime(3000));
    expect(footer()).toBe("已选：进阶 HTML · 精修排版 · 移动端适配");
  });

  it("ends silently when the PDF save dialog is cancelled", async () => {
    showDocument("正文");
    host.handlers["shell:dialog_save"] = () => null;
    await choose("pdf", "pdf-basic");
    const before = footer();
    await runAction();
    expect(footer()).toBe(before);
    expect(host.callsOf("print_html_to_pdf")).toEqual([]);
  });

  it("prints the PDF to the chosen path and keeps a failure on screen", async () => {
    showDocument("正文");
    host.handlers["shell:dialog_save"] = () => "/out/稿子.pdf";
    host.handlers.print_html_to_pdf = () => {
      throw "PrintToPdf error: chromium exited with status 1";
    };
    await choose("pdf", "pdf-standard");
    await runAction();
    expect(host.callsOf("shell:dialog_save")[0].defaultPath).toBe("稿子.pdf");
    expect(host.callsOf("print_html_to_pdf")[0].outputPath).toBe("/out/稿子.pdf");
    expect(footer()).toBe("PrintToPdf error: chromium exited with status 1");
    expect(($(".xp-action") as HTMLButtonElement).disabled).toBe(false);
  });

  it.each([
    ["mp", "mp-elegant", "text/html"],
    ["zhihu", "zhihu", "text/html"],
    ["zhihu", "xhs-text", "text/plain"],
  ])("copies the %s card %s to the clipboard as %s", async (section, card, type) => {
    showDocument("# 标题\n\n正文**重点**。");
    await choose(section, card);
    expect(text(".xp-action")).toBe("复制");
    await runAction();
    const [write] = host.callsOf("write_clipboard");
    if (type === "text/html") {
      expect(write.html).toContain("重点");
      expect(write.text).toBe("标题\n\n正文重点。");
    } else {
      expect(write).toEqual({ text: "标题\n\n正文重点。\n\n#标签1 #标签2 #标签3", html: null });
    }
    expect(footer()).toBe("已复制");
  });

  it("keeps a clipboard failure on screen and shows it as a toast", async () => {
    showDocument("正文");
    host.handlers.write_clipboard = () => {
      throw "clipboard not available";
    };
    await choose("mp", "mp-classic");
    await runAction();
    expect(footer()).toBe("clipboard not available");
    expect([useToastStore.getState().message, useToastStore.getState().variant]).toEqual(["复制失败：clipboard not available", "err"]);
  });
});

describe("previews", () => {
  it("renders 250 ms after the last change and drops an older render that finishes late", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    // Each render waits for the vault image; the test decides when each read answers.
    const reads: ((bytes: number[]) => void)[] = [];
    host.handlers.read_binary_file = () => new Promise((resolve) => reads.push(resolve));
    showDocument("# 春\n\n![](a.png)");
    await openPanel();
    await click('[data-section="basic"]');
    await click('[data-card="html-standard"]');
    const frame = () => document.querySelector("iframe")?.contentDocument?.documentElement.outerHTML ?? "";

    await act(async () => vi.advanceTimersByTime(249));
    expect(reads).toHaveLength(0);
    expect(text(".xp-preview")).toBe("生成预览中…");
    await act(async () => vi.advanceTimersByTime(1));
    expect(reads).toHaveLength(1);

    // A change while the first render still waits: the second one wins even though it ends first.
    act(() => useExportSettingsStore.getState().setHtmlParams({ theme: "night" }));
    await act(async () => vi.advanceTimersByTime(250));
    expect(reads).toHaveLength(2);
    await act(async () => reads[1]([1]));
    expect(frame()).toContain("#1C1A17");
    await act(async () => reads[0]([1]));
    expect(frame()).toContain("#1C1A17");
    expect(frame()).not.toContain("#F4EFE6");
    expect(text(".xp-preview")).toContain("预览（开头）");
    expect(text(".xp-preview")).toContain("仅预览开头 · 完整内容请导出");
  });

  it("renders a long document's opening and every heading, and a short one whole", () => {
    const long = parseMarkdown(["<toc>\n</toc>", "# 一", "甲".repeat(30), "乙".repeat(30), "## 二", "丙".repeat(30), "# 三"].join("\n\n"));
    const kinds = (doc: typeof long) => {
      const out: string[] = [];
      doc.forEach((n) => out.push(n.type.name === "heading" ? n.textContent : n.type.name === "toc" ? "toc" : n.textContent.slice(0, 1)));
      return out;
    };
    expect(kinds(previewPart(long, 40))).toEqual(["toc", "一", "甲", "乙", "二", "三"]);
    expect(previewPart(long, 1000)).toBe(long);
  });

  it("shows an article look on its page, dark for the terminal look", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    showDocument("# 春\n\n正文");
    await openPanel();
    await click('[data-section="mp"]');
    const frame = () => document.querySelector("iframe")?.contentDocument?.documentElement.outerHTML ?? "";
    for (const [card, page] of [["mp-muji", "#FFFFFF"], ["mp-terminal", "#15171C"]]) {
      await click(`[data-card="${card}"]`);
      await act(async () => vi.advanceTimersByTime(250));
      await act(async () => vi.advanceTimersByTime(0));
      expect(frame()).toContain(`padding:28px 48px;background:${page}`);
      expect(frame()).toMatch(/<h1 style="[^"]*font-size:/);
    }
    expect(document.querySelector<HTMLIFrameElement>(".xp-frame-page")!.style.width).toBe("677px");
    expect(text(".xp-preview")).toContain("仅预览开头 · 完整内容请复制");
  });

  it("shows the empty text with no card and nothing without an editor", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    await openPanel();
    await click('[data-section="pdf"]');
    expect(text(".xp-preview")).toBe("选择模板后预览将显示在此处");
    await click('[data-card="pdf-basic"]');
    await act(async () => vi.advanceTimersByTime(250));
    expect(text(".xp-preview")).toBe("");
  });
});

// @vitest-environment happy-dom
import { afterEach, describe, expect, test, vi } from "vitest";
import { TextSelection } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { createEditorState, mountEditor, parseMarkdown, serializeMarkdown } from "../../editor";
import { EditorUi } from "../../editor/overlays/editorUi";
import { useToastStore } from "../../app/stores/toastStore";

let view: EditorView | null = null;
afterEach(() => {
  view?.destroy();
  view = null;
  document.body.innerHTML = "";
  useToastStore.getState().hide();
});

function mount(markdown: string) {
  const place = document.createElement("div");
  document.body.append(place);
  view = mountEditor(place, createEditorState(parseMarkdown(markdown)), { resolveImageSrc: (src) => src, vaultRoot: () => "/vault" });
  return { view, ui: EditorUi.of(view)!, md: () => serializeMarkdown(view!.state.doc) };
}

const select = (v: EditorView, from: number, to = from) => v.dispatch(v.state.tr.setSelection(TextSelection.create(v.state.doc, from, to)));
const texts = (selector: string) => [...document.querySelectorAll(selector)].map((e) => e.textContent);
const click = (el: Element) => el.dispatchEvent(new MouseEvent("click", { bubbles: true }));
const item = (label: string) => [...document.querySelectorAll(".pm-menu-item")].find((e) => e.textContent === label)!;

async function shown(selector: string): Promise<Element> {
  await vi.waitFor(() => expect(document.querySelector(selector)).not.toBeNull());
  return document.querySelector(selector)!;
}

describe("insert menu", () => {
  test("outside a table: three groups; a refused table of contents is said in a toast", async () => {
    const { view, ui, md } = mount("<toc>\n</toc>\n\n正文");
    select(view, 3);
    ui.open({ kind: "insertMenu", x: 10, y: 10 });
    await shown(".pm-insert-menu");
    expect(texts(".pm-insert-menu .pm-menu-label")).toEqual(["格式", "插入", "编辑"]);
    click(item("目录"));
    expect(useToastStore.getState()).toMatchObject({ message: "文档中已有目录", variant: "err" });
    expect(md()).toBe("<toc>\n</toc>\n\n正文");
    expect(ui.store.getState().overlay).toBeNull();
  });

  test("in a table: no format group and none of the blocks a cell cannot hold", async () => {
    const { view, ui } = mount("| a |\n| --- |");
    select(view, 3);
    ui.open({ kind: "insertMenu", x: 10, y: 10 });
    await shown(".pm-insert-menu");
    expect(texts(".pm-insert-menu > .pm-menu-list > .pm-menu-group > .pm-menu-label")).toEqual(["插入", "编辑"]);
    expect(texts(".pm-insert-menu .pm-menu-item")).toEqual(["链接", "图片", "表格", "脚注", "行内公式", "粘贴为纯文本"]);
  });
});

describe("code block language picker", () => {
  async function open(markdown = "```\nx\n```") {
    const mounted = mount(markdown);
    mounted.ui.open({ kind: "languagePicker", pos: 0, anchor: { left: 0, top: 0, right: 10, bottom: 10 } });
    const input = (await shown(".pm-language-picker input")) as HTMLInputElement;
    const type = async (value: string) => {
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      setter.call(input, value);
      input.dispatchEvent(new Event("input", { bubbles: true }));
      await vi.waitFor(() => expect(input.value).toBe(value));
    };
    const key = (k: string) => input.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true }));
    return { ...mounted, input, type, key };
  }

  test("a text that is no known language is offered as a custom one, lower case", async () => {
    const { type } = await open();
    await type("Zig");
    await vi.waitFor(() => expect(texts(".pm-language-list .pm-menu-item")).toEqual(["使用 zig"]));
  });

  test("Enter takes the typed text as typed, or the entry the arrows reached", async () => {
    const typed = await open();
    await typed.type(" MyLang ");
    typed.key("Enter");
    expect(typed.md()).toBe("```MyLang\nx\n```");
    typed.view.destroy();

    const arrows = await open();
    await arrows.type("script");
    arrows.key("ArrowDown");
    arrows.key("ArrowDown");
    await vi.waitFor(() => expect(document.querySelector('.pm-language-list [aria-selected="true"]')?.textContent).toBe("javascript"));
    arrows.key("Enter");
    expect(arrows.md()).toBe("```javascript\nx\n```");
  });
});

describe("selection toolbar", () => {

  test("in a table it leaves out the block buttons", async () => {
    const { view, ui } = mount("| a |\n| --- |");
    select(view, 3, 4);
    ui.showToolbar(true);
    await shown(".pm-toolbar");
    const labels = [...document.querySelectorAll(".pm-toolbar .pm-tool")].map((b) => b.getAttribute("aria-label"));
    expect(labels).toEqual(["加粗", "斜体", "行内代码", "下划线", "删除线", "链接", "文字颜色", "复制为纯文本", "清除格式"]);
  });

  test("the link box offers 移除 only for a selection that has a link", async () => {
    const { view, ui } = mount("[春风](https://a.cn)吹过");
    select(view, 1, 3);
    ui.showToolbar(true);
    click(await shown('.pm-toolbar [aria-label="链接"]'));
    const input = (await shown(".pm-toolbar-link input")) as HTMLInputElement;
    expect(input.value).toBe("https://a.cn");
    expect(texts(".pm-toolbar-link button")).toEqual(["确认", "移除"]);
    click(document.querySelector(".pm-toolbar-link button:last-child")!);
    expect(serializeMarkdown(view.state.doc)).toBe("春风吹过");
  });
});

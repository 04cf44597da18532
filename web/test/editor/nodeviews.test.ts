// @vitest-environment happy-dom
import { afterEach, describe, expect, test, vi } from "vitest";
import { TextSelection } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { createEditorState, mountEditor, parseMarkdown, serializeMarkdown } from "../../editor";
import { EditorUi } from "../../editor/overlays/editorUi";
import { COPIED_MARK_MS } from "../../editor/nodeviews/codeBlock";
import { firstReference, footnoteDefinition, setFootnoteText } from "../../editor/nodeviews/footnoteDefs";
import { CODE_LANGUAGES, languageChoices } from "../../editor/nodeviews/LanguagePicker";
import { TOC_REDRAW_MS, tocEntries } from "../../editor/nodeviews/toc";
import { imageExtension, imageFilePath } from "../../editor/nodeviews/imageSource";

let view: EditorView | null = null;
afterEach(() => {
  view?.destroy();
  view = null;
  document.body.innerHTML = "";
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function mount(markdown: string, focusedPanel = true) {
  const place = document.createElement("div");
  document.body.append(place);
  view = mountEditor(place, createEditorState(parseMarkdown(markdown)), {
    resolveImageSrc: (src) => `local://${src}`,
    vaultRoot: () => "/vault",
    isFocusedPanel: () => focusedPanel,
  });
  return { view, place, md: () => serializeMarkdown(view!.state.doc), ui: EditorUi.of(view)! };
}

const click = (el: Element) => el.dispatchEvent(new MouseEvent("click", { bubbles: true }));
const key = (el: Element, k: string, extra: KeyboardEventInit = {}) => el.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true, ...extra }));

describe("code block", () => {
  test("header: the language or its placeholder, copy with a check mark for 1800 ms, delete", async () => {
    vi.useFakeTimers();
    const writes: string[] = [];
    vi.stubGlobal("navigator", { clipboard: { writeText: async (t: string) => void writes.push(t) } });
    const { place, md } = mount("前\n\n```\nlet a = 1;\n```\n\n```rust\nfn main() {}\n```");
    const [plain, rust] = place.querySelectorAll<HTMLElement>(".pm-code-block");
    const label = (block: HTMLElement) => block.querySelector<HTMLButtonElement>(".pm-code-language")!;
    expect([label(plain).textContent, label(plain).classList.contains("placeholder")]).toEqual(["选择语言", true]);
    expect(label(rust).textContent).toBe("rust");

    const copy = plain.querySelector<HTMLButtonElement>('[aria-label="复制"]')!;
    click(copy);
    await vi.advanceTimersByTimeAsync(0);
    expect(copy.classList.contains("copied")).toBe(true);
    expect(writes).toEqual(["let a = 1;"]);
    vi.advanceTimersByTime(COPIED_MARK_MS - 1);
    expect(copy.classList.contains("copied")).toBe(true);
    vi.advanceTimersByTime(1);
    expect(copy.classList.contains("copied")).toBe(false);

    click(plain.querySelector('[aria-label="删除"]')!);
    expect(md()).toBe("前\n\n```rust\nfn main() {}\n```");
  });

  test("the language button opens the picker for its block", () => {
    const { place, ui } = mount("```\nx\n```");
    click(place.querySelector(".pm-code-language")!);
    expect(ui.store.getState().overlay).toMatchObject({ kind: "languagePicker", pos: 0 });
  });

  const choices: [string, string[], string | null][] = [
    ["", CODE_LANGUAGES, null],
    ["script", ["typescript", "javascript"], "script"],
    ["  Rust ", ["rust"], null],
    ["c", CODE_LANGUAGES.filter((n) => n.includes("c")), null],
    ["Zig", [], "zig"],
  ];
  test.each(choices)("languages for %j", (query, names, custom) => {
    expect(languageChoices(query)).toEqual({ names, custom });
  });
});

describe("formulas", () => {
  test("inline: a press edits the source in a field; Enter writes it back, Escape discards", () => {
    const { place, md, view } = mount("设 $x$ 为");
    const formula = () => place.querySelector<HTMLElement>(".pm-math-inline")!;
    formula().dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0 }));
    let input = formula().querySelector<HTMLInputElement>("input.pm-math-input")!;
    expect([input.value, input.placeholder]).toEqual(["x", "输入 LaTeX…"]);
    input.value = "y^2";
    key(input, "Enter");
    expect(md()).toBe("设 $y^2$ 为");
    expect(formula().querySelector("input")).toBeNull();
    expect(view.state.selection.from).toBe(4); // just after the formula

    formula().dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0 }));
    input = formula().querySelector<HTMLInputElement>("input.pm-math-input")!;
    input.value = "z";
    key(input, "Escape");
    expect(md()).toBe("设 $y^2$ 为");
  });

  test("inline: an empty formula shows 公式 as being edited", () => {
    const { place, view } = mount("设");
    view.dispatch(view.state.tr.insert(2, view.state.schema.nodes.math_inline.create({ tex: "" })));
    const formula = place.querySelector<HTMLElement>(".pm-math-inline")!;
    expect(formula.textContent).toBe("公式");
    expect(formula.classList.contains("pm-math-editing")).toBe(true);
  });

  test("display: the source is written back on leaving; Enter on an empty last line moves on", () => {
    const { place, md, view } = mount("$$\nx\n$$");
    const block = place.querySelector<HTMLElement>(".pm-math-block")!;
    const area = block.querySelector<HTMLTextAreaElement>("textarea")!;
    expect([block.querySelector(".pm-math-label")!.textContent, area.placeholder, area.spellcheck]).toEqual(["公式", "输入 LaTeX 公式…", false]);
    area.value = "a\n";
    area.dispatchEvent(new Event("input"));
    // Enter after a line break: the break goes, the source is saved, a paragraph follows.
    key(area, "Enter");
    expect(md()).toBe("$$\na\n$$");
    expect(view.state.doc.childCount).toBe(2);
    expect(view.state.selection.$from.parent.type.name).toBe("paragraph");
    // Enter within text is an ordinary new line.
    area.value = "a";
    expect(key(area, "Enter")).toBe(true);
    area.value = "b";
    area.dispatchEvent(new FocusEvent("blur"));
    expect(md()).toBe("$$\nb\n$$");
    click(block.querySelector('[aria-label="删除"]')!);
    expect(view.state.doc.firstChild!.type.name).toBe("paragraph");
  });
});

describe("footnotes", () => {
  const text = '甲[^1]乙[^2]\n\n<fn-def data-id="1">\n一号\n</fn-def>\n\n<fn-def data-id="2">\n二号\n</fn-def>';

  test("definitions are found from the end; their text is replaced on one line", () => {
    const state = createEditorState(parseMarkdown(text));
    expect(footnoteDefinition(state.doc, "2")?.node.textContent).toBe("二号");
    expect(footnoteDefinition(state.doc, "3")).toBeNull();
    expect(firstReference(state.doc, "2")).toBe(4);
    const next = state.apply(setFootnoteText(state, "1", "新的\n\n文字")!);
    expect(footnoteDefinition(next.doc, "1")?.node.textContent).toBe("新的 文字");
    const emptied = next.apply(setFootnoteText(next, "2", "")!);
    expect(footnoteDefinition(emptied.doc, "2")?.node.textContent).toBe("");
    expect(setFootnoteText(emptied, "2", "")).toBeNull();
  });

  test("hovering a badge shows its popover, leaving lets it go 120 ms later; a click edits", () => {
    vi.useFakeTimers();
    const { place, ui } = mount(text);
    const badge = place.querySelector<HTMLElement>(".pm-footnote-ref")!;
    expect(badge.textContent).toBe("1");
    badge.dispatchEvent(new MouseEvent("mouseenter"));
    expect(ui.store.getState().overlay).toMatchObject({ kind: "footnote", pos: 2, editing: false });
    badge.dispatchEvent(new MouseEvent("mouseleave"));
    vi.advanceTimersByTime(119);
    ui.footnoteStay(); // the pointer reached the popover in time
    vi.advanceTimersByTime(10);
    expect(ui.store.getState().overlay).not.toBeNull();
    ui.footnoteLeave();
    vi.advanceTimersByTime(120);
    expect(ui.store.getState().overlay).toBeNull();
    click(badge);
    expect(ui.store.getState().overlay).toMatchObject({ kind: "footnote", editing: true });
  });

  test("a definition's number scrolls to its first reference and highlights it", () => {
    vi.useFakeTimers();
    const { place } = mount(text);
    const badge = place.querySelectorAll<HTMLElement>(".pm-footnote-ref")[1];
    const scrolled = vi.fn();
    badge.scrollIntoView = scrolled;
    click(place.querySelectorAll(".pm-footnote-def-label")[1]);
    expect(scrolled).toHaveBeenCalledWith({ behavior: "smooth", block: "center" });
    expect(badge.classList.contains("pm-footnote-ref-flash")).toBe(true);
    vi.advanceTimersByTime(1200);
    expect(badge.classList.contains("pm-footnote-ref-flash")).toBe(false);
  });
});

describe("table of contents", () => {
  test("lists the headings indented by level, follows the document a moment after it changes", () => {
    vi.useFakeTimers();
    const { place, view } = mount("<toc>\n</toc>\n\n## 甲\n\n### 乙\n\n> ## 丙");
    const entries = () => [...place.querySelectorAll<HTMLElement>(".pm-toc-entry")].map((e) => [e.textContent, e.style.paddingLeft]);
    expect(place.querySelector(".pm-toc-label")!.textContent).toBe("目录");
    expect(entries()).toEqual([
      ["甲", "0px"],
      ["乙", "16px"],
      ["丙", "0px"],
    ]);
    view.dispatch(view.state.tr.insertText("丁", view.state.doc.child(0).nodeSize + 1));
    expect(entries()[0][0]).toBe("甲");
    vi.advanceTimersByTime(TOC_REDRAW_MS);
    expect(entries()[0][0]).toBe("丁甲");
  });

  test("without headings it says so; its button deletes it", () => {
    const { place, view } = mount("<toc>\n</toc>\n\n正文");
    expect(place.querySelector(".pm-toc-empty")!.textContent).toBe("暂无标题");
    click(place.querySelector('.pm-toc [aria-label="删除"]')!);
    expect(view.state.doc.childCount).toBe(1);
    expect(tocEntries(view.state.doc)).toEqual([]);
  });
});

describe("images", () => {
  test("right-click opens the image menu at the pointer; a failed picture says so", () => {
    const { place, ui } = mount("前![](图/a.png)后");
    const image = place.querySelector<HTMLElement>(".pm-image")!;
    image.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 30, clientY: 40 }));
    expect(ui.store.getState().overlay).toEqual({ kind: "imageMenu", pos: 2, x: 30, y: 40 });
    image.querySelector("img")!.dispatchEvent(new Event("error"));
    expect(image.querySelector<HTMLElement>(".pm-image-failed")!.hidden).toBe(false);
  });

  const paths: [string, string, string][] = [
    ["a relative source joins the vault root", "%E5%9B%BE/a.png", "/vault/图/a.png"],
    ["an absolute one stands", "/home/u/b.jpg", "/home/u/b.jpg"],
  ];
  test.each(paths)("%s", (_name, src, expected) => {
    expect(imageFilePath("/vault", src)).toBe(expected);
  });

  const extensions: [string, string][] = [
    ["a/b.JPG", "JPG"],
    ["https://x.cn/p.webp?w=2", "webp"],
    ["a.dir/noext", "png"],
  ];
  test.each(extensions)("the extension of %s", (src, expected) => {
    expect(imageExtension(src)).toBe(expected);
  });
});

describe("right-click and Ctrl+K", () => {
  test("the insert menu opens over text, never over blocks with their own controls", () => {
    const { place, ui } = mount("正文\n\n```\ncode\n```");
    const paragraph = place.querySelector("p")!;
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 5, clientY: 6 });
    paragraph.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(ui.store.getState().overlay).toEqual({ kind: "insertMenu", x: 5, y: 6 });
    ui.close();
    const overCode = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    place.querySelector("pre code")!.dispatchEvent(overCode);
    expect(overCode.defaultPrevented).toBe(true);
    expect(ui.store.getState().overlay).toBeNull();
  });

  test("Ctrl+K opens the link box only for the focused, editable panel", () => {
    const focused = mount("a");
    key(window.document.body, "k", { ctrlKey: true });
    expect(focused.ui.store.getState().overlay).toEqual({ kind: "linkBox" });
    focused.ui.close();
    key(window.document.body, "k", { ctrlKey: true, altKey: true });
    expect(focused.ui.store.getState().overlay).toBeNull();
    focused.view.setProps({ editable: () => false });
    key(window.document.body, "k", { ctrlKey: true });
    expect(focused.ui.store.getState().overlay).toBeNull();
    focused.view.destroy();

    const other = mount("b", false);
    key(window.document.body, "k", { metaKey: true });
    expect(other.ui.store.getState().overlay).toBeNull();
  });

  test("the view's end takes its controls with it", () => {
    const { view, ui } = mount("a");
    ui.open({ kind: "linkBox" });
    expect(document.querySelector(".pm-overlays")).not.toBeNull();
    ui.close();
    view.destroy();
    expect(document.querySelector(".pm-overlays")).toBeNull();
    key(window.document.body, "k", { ctrlKey: true });
    expect(ui.store.getState().overlay).toBeNull();
  });
});

test("the cursor set by a right-click lands where the pointer is", () => {
  const { view, place, ui } = mount("春风吹过");
  view.posAtCoords = () => ({ pos: 3, inside: -1, affinity: 1 });
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, 1)));
  place.querySelector("p")!.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true }));
  expect(view.state.selection.from).toBe(3);
  expect(ui.store.getState().overlay?.kind).toBe("insertMenu");
});

describe("markup in a document stays text in the page", () => {
  const hostile = '<img src=x onerror="window.__hacked=1">';
  const cases: [string, string, string][] = [
    ["a formula's source", `$\\text{${hostile}}$`, ".pm-math-inline"],
    ["a display formula's source", `$$\n\\text{${hostile}}\n$$`, ".pm-math-block"],
    ["a heading listed in the table of contents", `<toc>\n</toc>\n\n# ${hostile.replace(/</g, "\\<")}`, ".pm-toc"],
    ["a code block's language", "```" + "<b>x</b>\ncode\n```", ".pm-code-header"],
  ];
  test.each(cases)("%s", async (_name, markdown, selector) => {
    const { place } = mount(markdown);
    const box = place.querySelector(selector)!;
    await new Promise((r) => setTimeout(r, 50));
    expect(box.querySelector("img[onerror], b, script")).toBeNull();
    expect((window as unknown as { __hacked?: number }).__hacked).toBeUndefined();
  });

  test("no link is followed by the web view, a javascript: one least of all", () => {
    // The reader refuses such a target, but a pasted or older document may still carry one.
    const { place, view } = mount("点我 与 [网页](https://example.com)");
    view.dispatch(view.state.tr.addMark(1, 3, view.state.schema.marks.link.create({ href: "javascript:alert(1)" })));
    view.setProps({ editable: () => false });
    const links = [...place.querySelectorAll("a")];
    expect(links.map((a) => a.getAttribute("href"))).toEqual(["#", "https://example.com"]);
    for (const link of links) {
      const event = new MouseEvent("click", { bubbles: true, cancelable: true });
      link.dispatchEvent(event);
      expect(event.defaultPrevented).toBe(true);
    }
  });
});

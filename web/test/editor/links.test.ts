// @vitest-environment happy-dom
import { afterEach, describe, expect, test, vi } from "vitest";
import type { EditorView } from "prosemirror-view";
import type { Node } from "prosemirror-model";
import { createEditorState, mountEditor } from "../../editor";
import { doc, marked, p } from "./helpers";

let view: EditorView | null = null;
afterEach(() => {
  view?.destroy();
  view = null;
  document.body.innerHTML = "";
});

function mount(content: Node) {
  const place = document.createElement("div");
  document.body.append(place);
  const openLink = vi.fn<(href: string) => void>();
  view = mountEditor(place, createEditorState(content), { resolveImageSrc: (s) => s, openLink });
  return { view, openLink, place };
}

function click(target: EditorView, element: Element, ctrlKey: boolean) {
  const event = { ctrlKey, target: element } as unknown as MouseEvent;
  return target.someProp("handleClick", (f) => f(target, 1, event)) ?? false;
}

describe("links", () => {
  test.each<[string, string]>([
    ["a web address", "https://example.com/a?b=1"],
    ["a relative target, unchanged: the host decides", "notes/其他.md"],
    ["a script target, which the editor's DOM never carries", "javascript:alert(1)"],
  ])("Ctrl-click hands %s to the host as the document holds it", (_name, href) => {
    const { view, openLink, place } = mount(doc(p("见", marked("链接", ["link", { href }]), "。")));
    const anchor = place.querySelector("a")!;
    expect(click(view, anchor, false)).toBe(false);
    expect(openLink).not.toHaveBeenCalled();
    expect(click(view, anchor, true)).toBe(true);
    expect(openLink).toHaveBeenCalledWith(href);
  });

  test("Ctrl-click on text without a link opens nothing", () => {
    const { view, openLink, place } = mount(doc(p("只是文字")));
    expect(click(view, place.querySelector("p")!, true)).toBe(false);
    expect(openLink).not.toHaveBeenCalled();
  });

  test("the editor carries data-ctrl exactly while Ctrl is held", () => {
    const { view } = mount(doc(p(marked("a", ["link", { href: "https://a.cn" }]))));
    const has = () => view.dom.hasAttribute("data-ctrl");
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "Control", ctrlKey: true }));
    expect(has()).toBe(true);
    window.dispatchEvent(new KeyboardEvent("keyup", { key: "Control", ctrlKey: false }));
    expect(has()).toBe(false);
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "Control", ctrlKey: true }));
    window.dispatchEvent(new Event("blur"));
    expect(has()).toBe(false);
  });

  test("a click on a link never lets the page follow it", () => {
    const { place } = mount(doc(p(marked("a", ["link", { href: "https://a.cn" }]))));
    const event = new MouseEvent("click", { bubbles: true, cancelable: true });
    place.querySelector("a")!.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
  });
});

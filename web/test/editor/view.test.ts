// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { EditorView } from "prosemirror-view";
import { TextSelection, type Transaction } from "prosemirror-state";
import { createEditorState, mountEditor, parseMarkdown, serializeMarkdown } from "../../editor";

let view: EditorView | null = null;
afterEach(() => {
  view?.destroy();
  view = null;
  document.body.innerHTML = "";
});

function mount(markdown: string, extra: Partial<Parameters<typeof mountEditor>[2]> = {}) {
  const place = document.createElement("div");
  document.body.append(place);
  const resolved: string[] = [];
  view = mountEditor(place, createEditorState(parseMarkdown(markdown)), {
    resolveImageSrc: (src) => {
      resolved.push(src);
      return `local://vault/${src}`;
    },
    ...extra,
  });
  return { view, place, resolved };
}

describe("mountEditor", () => {
  test("formulas render with KaTeX, an empty one shows its placeholder", async () => {
    const { place, view } = mount("设 $x^2$ 为\n\n$$\n\\frac{1}{2}\n$$");
    await vi.waitFor(() => expect(place.querySelector(".pm-math-inline .katex")).not.toBeNull());
    expect(place.querySelector(".pm-math-block .katex-display")).not.toBeNull();
    const math = view.state.schema.nodes.math_inline.create({ tex: "" });
    view.dispatch(view.state.tr.insert(1, math));
    const empty = place.querySelector(".pm-math-empty");
    expect(empty?.textContent).toBe("公式");
  });

  test("images: web sources as they are, vault paths through the resolver with their characters back", () => {
    const { place, resolved } = mount('![](https://a.cn/x.png)\n\n![](图片/猫.png)\n\n<img src="b.png" title="t" style="max-width:50%" />');
    const images = [...place.querySelectorAll("img.pm-image-picture")];
    expect(images.map((img) => img.getAttribute("src"))).toEqual([
      "https://a.cn/x.png",
      "local://vault/图片/猫.png",
      "local://vault/b.png",
    ]);
    expect(resolved).toEqual(["图片/猫.png", "b.png"]);
    expect((images[2] as HTMLImageElement).style.maxWidth).toBe("50%");
    expect(images[2].parentElement?.title).toBe("t");
  });

  test("Ctrl+B makes the selection bold and the text saves with it", () => {
    const { view } = mount("加粗这里");
    view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, 1, 3)));
    view.dom.dispatchEvent(new KeyboardEvent("keydown", { key: "b", ctrlKey: true, bubbles: true }));
    expect(serializeMarkdown(view.state.doc)).toBe("**加粗**这里");
  });

  test("a given dispatch receives every transaction", () => {
    const seen: Transaction[] = [];
    const { view } = mount("a", {
      dispatch: (v, tr) => {
        seen.push(tr);
        v.updateState(v.state.apply(tr));
      },
    });
    view.dispatch(view.state.tr.insertText("b", 2));
    expect(seen).toHaveLength(1);
    expect(view.state.doc.textContent).toBe("ab");
  });

  test("read-only and focus reporting", () => {
    const focus: boolean[] = [];
    const { view } = mount("a", { editable: () => false, onFocusChange: (f) => focus.push(f) });
    expect(view.dom.getAttribute("contenteditable")).toBe("false");
    view.dom.dispatchEvent(new FocusEvent("focus"));
    view.dom.dispatchEvent(new FocusEvent("blur"));
    expect(focus).toEqual([true, false]);
  });

  test("task check boxes toggle the item and keep the cursor", () => {
    const { view, place } = mount("- [ ] 一\n- [x] 二");
    const boxes = place.querySelectorAll<HTMLElement>(".task-checkbox");
    expect([...boxes].map((b) => b.getAttribute("aria-checked"))).toEqual(["false", "true"]);
    view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, 4)));
    boxes[0].dispatchEvent(new MouseEvent("click", { bubbles: true }));
    // The list was read without blank lines between its items and is written so again.
    expect(serializeMarkdown(view.state.doc)).toBe("- [x] 一\n- [x] 二");
    expect(view.state.selection.head).toBe(4);
    expect(boxes[0].getAttribute("aria-checked")).toBe("true");
  });
});

describe("formulas drawn when they come near the scrolled view", () => {
  // Stands in for the browser's observer: the test says which elements came into view. Like the
  // real one, a disconnected observer watches nothing until told to observe again.
  class FakeObserver {
    static last: FakeObserver;
    observed = new Set<Element>();
    disconnected = false;
    constructor(
      private readonly callback: (entries: { target: Element; isIntersecting: boolean }[]) => void,
      readonly options: IntersectionObserverInit,
    ) {
      FakeObserver.last = this;
    }
    observe(el: Element) {
      this.observed.add(el);
    }
    unobserve(el: Element) {
      this.observed.delete(el);
    }
    disconnect() {
      this.disconnected = true;
      this.observed.clear();
    }
    show(el: Element, isIntersecting = true) {
      if (this.observed.has(el)) this.callback([{ target: el, isIntersecting }]);
    }
  }
  beforeEach(() => vi.stubGlobal("IntersectionObserver", FakeObserver));
  afterEach(() => vi.unstubAllGlobals());

  test("a formula shows its source until it is near, then KaTeX; edits and removal while waiting", async () => {
    const root = document.createElement("div");
    const { view, place } = mount("设 $x^2$ 与 $y$\n\n$$\n\\frac{1}{2}\n$$", { scrollRoot: root });
    const observer = FakeObserver.last;
    expect(observer.options.root).toBe(root);
    const [inline, other] = place.querySelectorAll<HTMLElement>(".pm-math-inline");
    const block = place.querySelector<HTMLElement>(".pm-math-block")!;
    const preview = block.querySelector<HTMLElement>(".pm-math-preview")!;
    expect([inline.textContent, preview.textContent]).toEqual(["x^2", "\\frac{1}{2}"]);
    expect(place.querySelector(".katex")).toBeNull();
    expect(observer.observed.size).toBe(3);

    observer.show(inline, false);
    expect(inline.querySelector(".katex")).toBeNull();
    observer.show(inline);
    await vi.waitFor(() => expect(inline.querySelector(".katex")).not.toBeNull());
    expect(inline.querySelector(".pm-math-pending")).toBeNull();
    expect(observer.observed.has(inline)).toBe(false);

    // A waiting formula whose source changes shows the new source and is still drawn later.
    const blockPos = view.state.doc.child(0).nodeSize;
    view.dispatch(view.state.tr.setNodeAttribute(blockPos, "tex", "a+b"));
    expect(preview.textContent).toBe("a+b");
    observer.show(block);
    expect(preview.querySelector(".katex-display")).not.toBeNull();
    // Nothing is saved differently while formulas wait.
    expect(serializeMarkdown(view.state.doc)).toBe("设 $x^2$ 与 $y$\n\n$$\na+b\n$$");

    // A removed formula stops being watched; the view's end ends the observer.
    expect(observer.observed.has(other)).toBe(true);
    view.dispatch(view.state.tr.delete(view.state.doc.child(0).nodeSize - 3, view.state.doc.child(0).nodeSize - 1));
    expect(observer.observed.has(other)).toBe(false);
    view.destroy();
    expect(observer.disconnected).toBe(true);
  });

  test("an empty formula keeps its placeholder once it comes into view", () => {
    const { place, view } = mount("前", { scrollRoot: document.createElement("div") });
    view.dispatch(view.state.tr.insert(2, view.state.schema.nodes.math_inline.create({ tex: "" })));
    const formula = place.querySelector<HTMLElement>(".pm-math-inline")!;
    FakeObserver.last.show(formula);
    expect(formula.textContent).toBe("公式");
  });

  test("formulas in view are drawn even when the observer never reports", async () => {
    const root = document.createElement("div");
    const rect = (top: number, height: number) => () => ({ top, bottom: top + height, left: 0, right: 100, width: 100, height, x: 0, y: top, toJSON: () => null }) as DOMRect;
    root.getBoundingClientRect = rect(0, 500);
    const { place, view } = mount("", { scrollRoot: root });
    // Laid out: the first formula on screen, the second 3000 px further down.
    const near = rect(100, 20);
    const far = rect(3000, 20);
    const original = HTMLElement.prototype.getBoundingClientRect;
    HTMLElement.prototype.getBoundingClientRect = function (this: HTMLElement) {
      if (this.classList.contains("pm-math-inline")) return this.textContent === "a" ? near() : far();
      return original.call(this);
    };
    try {
      view.updateState(createEditorState(parseMarkdown("$a$\n\n$b$")));
      const [first, second] = place.querySelectorAll<HTMLElement>(".pm-math-inline");
      await vi.waitFor(() => expect(first.querySelector(".katex")).not.toBeNull());
      expect(second.querySelector(".katex")).toBeNull();
      expect(FakeObserver.last.observed.has(second)).toBe(true);
    } finally {
      HTMLElement.prototype.getBoundingClientRect = original;
    }
  });

  test("a document loaded into the view (its state replaced) still has its formulas drawn", async () => {
    const root = document.createElement("div");
    const { view, place } = mount("", { scrollRoot: root });
    const observer = FakeObserver.last;
    // What the panel does on opening a file: a fresh state with every plugin, put into the same view.
    view.updateState(createEditorState(parseMarkdown("甲 $a^2$ 乙\n\n$$\nb\n$$")));
    const inline = place.querySelector<HTMLElement>(".pm-math-inline")!;
    const block = place.querySelector<HTMLElement>(".pm-math-block")!;
    expect(observer.observed.has(inline) && observer.observed.has(block)).toBe(true);
    observer.show(inline);
    observer.show(block);
    await vi.waitFor(() => expect(inline.querySelector(".katex")).not.toBeNull());
    expect(block.querySelector(".katex-display")).not.toBeNull();
  });
});

import type { Node } from "prosemirror-model";
import { Plugin, type EditorState, type Transaction } from "prosemirror-state";
import { EditorView, type NodeView } from "prosemirror-view";
import "./editor.css";
import { linkPlugin } from "./links";
import { handleEditorPaste } from "./paste";
import { markdownTokenizer } from "./parse";

export interface MountOptions {
  /** Turns an image source that is not a web address into a URL the page may load. */
  resolveImageSrc(src: string): string;
  dispatch?(view: EditorView, tr: Transaction): void;
  editable?(): boolean;
  onFocusChange?(focused: boolean): void;
  /** Opens a link's target (Ctrl-click); the target as the document holds it. */
  openLink?(href: string): void;
  /**
   * The element the editor scrolls in. Given, formulas are drawn only once they come near its
   * visible part: typeset formulas are almost half the elements of a formula-rich document, and
   * laying them all out is most of the time it takes to show a long one.
   */
  scrollRoot?: HTMLElement;
}

/** How far outside the scrolled view a formula is drawn ahead, so scrolling never shows it changing. */
const FORMULA_DRAW_AHEAD = "1500px 0px";

/** Runs each element's drawing once the element comes near the visible part of the scroll root. */
class NearViewDrawer {
  private readonly pending = new WeakMap<Element, () => void>();
  private readonly observer: IntersectionObserver;
  constructor(root: HTMLElement) {
    this.observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) {
          if (!entry.isIntersecting) continue;
          this.observer.unobserve(entry.target);
          const draw = this.pending.get(entry.target);
          this.pending.delete(entry.target);
          draw?.();
        }
      },
      { root, rootMargin: FORMULA_DRAW_AHEAD },
    );
  }
  defer(el: Element, draw: () => void): void {
    this.pending.set(el, draw);
    this.observer.observe(el);
  }
  forget(el: Element): void {
    this.pending.delete(el);
    this.observer.unobserve(el);
  }
  disconnect(): void {
    this.observer.disconnect();
  }
}

function element<K extends keyof HTMLElementTagNameMap>(tag: K, className: string): HTMLElementTagNameMap[K] {
  const el = document.createElement(tag);
  el.className = className;
  return el;
}

// KaTeX and its stylesheet are a quarter of the page's script: loaded with the first formula.
type Katex = typeof import("katex").default;
let katex: Katex | null = null;
let katexLoad: Promise<Katex> | null = null;
function loadKatex(): Promise<Katex> {
  katexLoad ??= Promise.all([import("katex"), import("katex/dist/katex.min.css")]).then(([module]) => (katex = module.default));
  return katexLoad;
}

function renderTex(katex: Katex, target: HTMLElement, tex: string, displayMode: boolean): void {
  // throwOnError off renders a bad formula in place; the catch covers what KaTeX still throws.
  try {
    target.innerHTML = katex.renderToString(tex, { throwOnError: false, displayMode });
  } catch {
    target.textContent = tex;
  }
}

// Inline and block formulas differ only in their element, class and KaTeX display mode.
// A formula shows its source until it is near the view and KaTeX has loaded.
class MathView implements NodeView {
  dom: HTMLElement;
  private near: boolean;
  private destroyed = false;
  constructor(
    private node: Node,
    private readonly display: boolean,
    private readonly drawer: NearViewDrawer | null,
  ) {
    this.dom = display ? element("div", "pm-math-block") : element("span", "pm-math-inline");
    this.near = !drawer;
    drawer?.defer(this.dom, () => {
      this.near = true;
      this.draw();
    });
    this.draw();
  }
  private draw() {
    const tex: string = this.node.attrs.tex;
    this.dom.classList.toggle("pm-math-empty", !tex);
    if (!this.display) this.dom.classList.toggle("pm-math-editing", !tex);
    const ready = this.near ? katex : null;
    this.dom.classList.toggle("pm-math-pending", Boolean(tex) && !ready);
    if (!tex) this.dom.textContent = "公式";
    else if (ready) renderTex(ready, this.dom, tex, this.display);
    else {
      this.dom.textContent = tex;
      if (this.near)
        loadKatex().then(
          () => this.destroyed || this.draw(),
          () => {}, // without KaTeX the source stays shown
        );
    }
  }
  update(node: Node) {
    if (node.type !== this.node.type) return false;
    const changed = node.attrs.tex !== this.node.attrs.tex;
    this.node = node;
    if (changed) this.draw();
    return true;
  }
  ignoreMutation() {
    return true;
  }
  destroy() {
    this.destroyed = true;
    this.drawer?.forget(this.dom);
  }
}

class ImageView implements NodeView {
  dom = element("span", "pm-image");
  private img = element("img", "pm-image-picture");
  private failed = element("span", "pm-image-failed");
  constructor(
    private node: Node,
    private resolve: (src: string) => string,
  ) {
    this.failed.textContent = "图片加载失败";
    this.failed.hidden = true;
    this.img.addEventListener("error", () => {
      this.img.hidden = true;
      this.failed.hidden = false;
    });
    this.img.addEventListener("load", () => {
      this.img.hidden = false;
      this.failed.hidden = true;
    });
    this.dom.append(this.img, this.failed);
    this.draw();
  }
  private draw() {
    const { src, title, width, alt } = this.node.attrs as Record<string, string>;
    // Sources read from Markdown are percent-encoded; a file path needs the characters back.
    const url = /^https?:\/\//i.test(src) ? src : this.resolve(markdownTokenizer.normalizeLinkText(src));
    if (this.img.getAttribute("src") !== url) this.img.src = url;
    this.img.alt = alt;
    this.dom.title = title;
    this.img.style.maxWidth = width === "auto" ? "" : width;
  }
  update(node: Node) {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.draw();
    return true;
  }
  ignoreMutation() {
    return true;
  }
}

class FootnoteRefView implements NodeView {
  dom = element("sup", "pm-footnote-ref");
  constructor(private node: Node) {
    this.dom.textContent = node.attrs.id;
  }
  update(node: Node) {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.dom.textContent = node.attrs.id;
    return true;
  }
}

class FootnoteDefView implements NodeView {
  dom = element("div", "pm-footnote-def");
  contentDOM = element("span", "pm-footnote-def-text");
  private label = element("span", "pm-footnote-def-label");
  constructor(private node: Node) {
    this.label.contentEditable = "false";
    this.label.textContent = node.attrs.id;
    this.dom.append(this.label, this.contentDOM);
  }
  update(node: Node) {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.label.textContent = node.attrs.id;
    return true;
  }
}

class TaskItemView implements NodeView {
  dom = element("li", "pm-task-item");
  contentDOM = element("div", "pm-task-item-content");
  private box = element("input", "task-checkbox");
  constructor(
    private node: Node,
    view: EditorView,
    getPos: () => number | undefined,
  ) {
    this.dom.dataset.type = "task-item";
    this.box.type = "checkbox";
    this.box.contentEditable = "false";
    this.box.addEventListener("mousedown", (event) => event.preventDefault());
    this.box.addEventListener("click", (event) => {
      event.preventDefault();
      const pos = getPos();
      if (pos === undefined || !view.editable) return;
      view.dispatch(view.state.tr.setNodeAttribute(pos, "checked", !this.node.attrs.checked));
      view.focus();
    });
    this.dom.append(this.box, this.contentDOM);
    this.draw();
  }
  private draw() {
    this.dom.dataset.checked = String(this.node.attrs.checked);
    this.box.checked = this.node.attrs.checked;
  }
  update(node: Node) {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.draw();
    return true;
  }
  ignoreMutation(mutation: { target: globalThis.Node }) {
    return mutation.target === this.box || mutation.target === this.dom;
  }
  stopEvent(event: Event) {
    return event.target === this.box;
  }
}

/** The ProseMirror view for an editor state, with the formula, image and footnote views. */
export function mountEditor(place: HTMLElement, state: EditorState, options: MountOptions): EditorView {
  const drawer = options.scrollRoot ? new NearViewDrawer(options.scrollRoot) : null;
  return new EditorView(place, {
    state,
    attributes: { class: "pm-editor" },
    plugins: [
      // The drawer's observer ends with the view.
      ...(drawer ? [new Plugin({ view: () => ({ destroy: () => drawer.disconnect() }) })] : []),
      ...(options.openLink ? [linkPlugin(options.openLink)] : []),
    ],
    handlePaste: handleEditorPaste,
    editable: () => options.editable?.() ?? true,
    dispatchTransaction(this: EditorView, tr: Transaction) {
      if (options.dispatch) options.dispatch(this, tr);
      else this.updateState(this.state.apply(tr));
    },
    nodeViews: {
      math_inline: (node) => new MathView(node, false, drawer),
      math_block: (node) => new MathView(node, true, drawer),
      image: (node) => new ImageView(node, (src) => options.resolveImageSrc(src)),
      footnote_ref: (node) => new FootnoteRefView(node),
      footnote_def: (node) => new FootnoteDefView(node),
      task_item: (node, view, getPos) => new TaskItemView(node, view, getPos),
    },
    handleDOMEvents: {
      focus: () => {
        options.onFocusChange?.(true);
        return false;
      },
      blur: () => {
        options.onFocusChange?.(false);
        return false;
      },
    },
  });
}

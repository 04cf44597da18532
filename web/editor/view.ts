import katex from "katex";
import "katex/dist/katex.min.css";
import type { Node } from "prosemirror-model";
import type { EditorState, Transaction } from "prosemirror-state";
import { EditorView, type NodeView } from "prosemirror-view";
import "./editor.css";
import { markdownTokenizer } from "./parse";

export interface MountOptions {
  /** Turns an image source that is not a web address into a URL the page may load. */
  resolveImageSrc(src: string): string;
  dispatch?(view: EditorView, tr: Transaction): void;
  editable?(): boolean;
  onFocusChange?(focused: boolean): void;
}

function element<K extends keyof HTMLElementTagNameMap>(tag: K, className: string): HTMLElementTagNameMap[K] {
  const el = document.createElement(tag);
  el.className = className;
  return el;
}

function renderTex(target: HTMLElement, tex: string, displayMode: boolean): void {
  // throwOnError off renders a bad formula in place; the catch covers what KaTeX still throws.
  try {
    target.innerHTML = katex.renderToString(tex, { throwOnError: false, displayMode });
  } catch {
    target.textContent = tex;
  }
}

// Inline and block formulas differ only in their element, class and KaTeX display mode.
class MathView implements NodeView {
  dom: HTMLElement;
  constructor(
    private node: Node,
    private readonly display: boolean,
  ) {
    this.dom = display ? element("div", "pm-math-block") : element("span", "pm-math-inline");
    this.draw();
  }
  private draw() {
    const tex: string = this.node.attrs.tex;
    this.dom.classList.toggle("pm-math-empty", !tex);
    if (!this.display) this.dom.classList.toggle("pm-math-editing", !tex);
    if (tex) renderTex(this.dom, tex, this.display);
    else this.dom.textContent = "公式";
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
  return new EditorView(place, {
    state,
    attributes: { class: "pm-editor" },
    editable: () => options.editable?.() ?? true,
    dispatchTransaction(this: EditorView, tr: Transaction) {
      if (options.dispatch) options.dispatch(this, tr);
      else this.updateState(this.state.apply(tr));
    },
    nodeViews: {
      math_inline: (node) => new MathView(node, false),
      math_block: (node) => new MathView(node, true),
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

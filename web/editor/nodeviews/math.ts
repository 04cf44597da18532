// Formulas: drawn by KaTeX once they come near the visible part of the editor, edited in place.
import { Trash2 } from "lucide-react";
import type { Node } from "prosemirror-model";
import { NodeSelection, TextSelection } from "prosemirror-state";
import type { EditorView, NodeView } from "prosemirror-view";
import { documentSchema } from "../schema";
import { element, onPrimaryClick } from "./dom";
import { iconButton } from "./icons";

/** How far outside the scrolled view a formula is drawn ahead, so scrolling never shows it changing. */
const FORMULA_DRAW_AHEAD_PX = 1500;
/** Delay of the direct look at newly added formulas (one layout for a whole loaded document). */
const SWEEP_DELAY_MS = 30;

/**
 * Runs each element's drawing once the element comes near the visible part of the scroll root.
 * It lives as long as the editor view: node views stop watching their element when they go, and
 * a replaced document only replaces the node views, never the drawer.
 */
export class NearViewDrawer {
  private readonly pending = new Map<Element, () => void>();
  private readonly observer: IntersectionObserver;
  private sweep: ReturnType<typeof setTimeout> | null = null;
  constructor(private readonly root: HTMLElement) {
    this.observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) if (entry.isIntersecting) this.drawNow(entry.target);
      },
      { root, rootMargin: `${FORMULA_DRAW_AHEAD_PX}px 0px` },
    );
  }
  defer(el: Element, draw: () => void): void {
    this.pending.set(el, draw);
    this.observer.observe(el);
    this.sweep ??= setTimeout(() => this.drawNear(), SWEEP_DELAY_MS);
  }
  forget(el: Element): void {
    this.pending.delete(el);
    this.observer.unobserve(el);
  }
  private drawNow(el: Element): void {
    const draw = this.pending.get(el);
    this.forget(el);
    draw?.();
  }
  /**
   * Measures new elements directly. The observer reports only from a rendering update, and WebKit
   * may give the page none after a document is put in (no GPU, no compositing window manager):
   * the formulas in view would then wait for the next repaint.
   */
  private drawNear(): void {
    this.sweep = null;
    const view = this.root.getBoundingClientRect();
    if (view.height === 0) return;
    const top = view.top - FORMULA_DRAW_AHEAD_PX;
    const bottom = view.bottom + FORMULA_DRAW_AHEAD_PX;
    for (const el of [...this.pending.keys()]) {
      const box = el.getBoundingClientRect();
      if (box.bottom >= top && box.top <= bottom && (box.width > 0 || box.height > 0)) this.drawNow(el);
    }
  }
  disconnect(): void {
    if (this.sweep !== null) clearTimeout(this.sweep);
    this.pending.clear();
    this.observer.disconnect();
  }
}

// KaTeX and its stylesheet are a quarter of the page's script: loaded with the first formula.
type Katex = typeof import("katex").default;
let katex: Katex | null = null;
let katexLoad: Promise<Katex> | null = null;
function loadKatex(): Promise<Katex> {
  katexLoad ??= Promise.all([import("katex"), import("katex/dist/katex.min.css")]).then(([module]) => (katex = module.default));
  return katexLoad;
}

/** How long a document waits for KaTeX's faces before it is shown anyway. */
const FACES_WAIT_MS = 2000;

/**
 * KaTeX, its stylesheet and its faces, in before a document with formulas is shown: a stylesheet or
 * face that arrives once a long document is laid out makes WebKit restyle and lay out all of it
 * again, seconds for a 1 MB one. Resolves at once when there are no formulas or all is in already.
 */
export async function prepareFormulas(doc: Node): Promise<void> {
  if (katex || !hasFormulas(doc)) return;
  try {
    await loadKatex();
  } catch {
    return; // the sources stay shown, as when drawing
  }
  const faces: FontFace[] = [];
  document.fonts.forEach((face) => {
    if (face.family.replace(/["']/g, "").startsWith("KaTeX_")) faces.push(face);
  });
  await Promise.race([
    Promise.allSettled(faces.map((face) => face.load())),
    new Promise((waited) => setTimeout(waited, FACES_WAIT_MS)),
  ]);
}

function hasFormulas(doc: Node): boolean {
  let found = false;
  doc.descendants((node) => {
    found ||= node.type === documentSchema.nodes.math_inline || node.type === documentSchema.nodes.math_block;
    return !found;
  });
  return found;
}

/** KaTeX's rendering of the source; a bad formula is drawn in place, never thrown. */
function renderTex(katex: Katex, target: HTMLElement, tex: string, displayMode: boolean): void {
  try {
    // KaTeX escapes the source and, without `trust`, refuses commands that would add links or markup.
    target.innerHTML = katex.renderToString(tex, { throwOnError: false, displayMode });
  } catch {
    target.textContent = tex;
  }
}

/**
 * Draws a formula into an element: the source until the element is near the view and KaTeX has
 * loaded, then KaTeX's output; `placeholder` while the source is empty.
 */
class FormulaDrawing {
  private near: boolean;
  private tex = "";
  private gone = false;
  constructor(
    private readonly target: HTMLElement,
    private readonly display: boolean,
    private readonly drawer: NearViewDrawer | null,
    watched: Element,
    private readonly placeholder: string,
  ) {
    this.near = !drawer;
    drawer?.defer(watched, () => {
      this.near = true;
      this.draw(this.tex);
    });
  }
  draw(tex: string): void {
    this.tex = tex;
    const ready = this.near ? katex : null;
    this.target.classList.toggle("pm-math-pending", Boolean(tex) && !ready);
    if (!tex) this.target.textContent = this.placeholder;
    else if (ready) renderTex(ready, this.target, tex, this.display);
    else {
      this.target.textContent = tex;
      if (this.near)
        loadKatex().then(
          () => this.gone || this.draw(this.tex),
          () => {}, // without KaTeX the source stays shown
        );
    }
  }
  end(watched: Element): void {
    this.gone = true;
    this.drawer?.forget(watched);
  }
}

type GetPos = () => number | undefined;

/** An inline formula: KaTeX output, or the greyed word "公式" while empty; a click edits its source. */
export class InlineMathView implements NodeView {
  dom = element("span", "pm-math-inline");
  private readonly rendered = element("span", "pm-math-rendered");
  private readonly drawing: FormulaDrawing;
  private input: HTMLInputElement | null = null;

  constructor(
    private node: Node,
    private readonly view: EditorView,
    private readonly getPos: GetPos,
    drawer: NearViewDrawer | null,
  ) {
    this.dom.append(this.rendered);
    this.drawing = new FormulaDrawing(this.rendered, false, drawer, this.dom, "公式");
    this.dom.addEventListener("mousedown", (event) => {
      if (this.input || event.button !== 0 || !this.view.editable) return;
      event.preventDefault();
      this.edit();
    });
    this.draw();
  }

  private draw(): void {
    const tex: string = this.node.attrs.tex;
    this.dom.classList.toggle("pm-math-empty", !tex);
    this.dom.classList.toggle("pm-math-editing", !tex || this.input !== null);
    this.drawing.draw(tex);
  }

  private edit(): void {
    const input = element("input", "pm-math-input");
    input.value = this.node.attrs.tex;
    input.placeholder = "输入 LaTeX…";
    input.spellcheck = false;
    input.size = Math.max(8, input.value.length + 1);
    this.input = input;
    this.rendered.hidden = true;
    this.dom.append(input);
    this.dom.classList.add("pm-math-editing");
    let finished = false;
    const finish = (keep: boolean) => {
      if (finished) return;
      finished = true;
      const tex = input.value;
      input.remove();
      this.input = null;
      this.rendered.hidden = false;
      const pos = this.getPos();
      if (keep && pos !== undefined && tex !== this.node.attrs.tex) {
        this.view.dispatch(this.view.state.tr.setNodeAttribute(pos, "tex", tex));
      } else this.draw();
      if (pos !== undefined) {
        // The cursor goes just after the formula.
        const after = Math.min(pos + 1, this.view.state.doc.content.size);
        this.view.dispatch(this.view.state.tr.setSelection(TextSelection.near(this.view.state.doc.resolve(after))));
      }
      this.view.focus();
    };
    input.addEventListener("input", () => (input.size = Math.max(8, input.value.length + 1)));
    input.addEventListener("keydown", (event) => {
      if (event.key === "Enter") {
        event.preventDefault();
        finish(true);
      } else if (event.key === "Escape") {
        event.preventDefault();
        finish(false);
      }
    });
    input.addEventListener("blur", () => finish(true));
    input.focus();
    input.select();
  }

  update(node: Node): boolean {
    if (node.type !== this.node.type) return false;
    const changed = node.attrs.tex !== this.node.attrs.tex;
    this.node = node;
    if (changed && !this.input) this.draw();
    return true;
  }
  stopEvent(event: Event): boolean {
    // A press starts editing instead of selecting the formula; the field's own events stay its own.
    return event.type === "mousedown" || (this.input !== null && this.input.contains(event.target as globalThis.Node));
  }
  ignoreMutation(): boolean {
    return true;
  }
  destroy(): void {
    this.drawing.end(this.dom);
  }
}

/**
 * A display formula: a bar with its label and a delete button, the source in a text area and a
 * live KaTeX preview. Keys and mouse events inside it stay out of the editor.
 */
export class BlockMathView implements NodeView {
  dom = element("div", "pm-math-block");
  private readonly source = element("textarea", "pm-math-source");
  private readonly preview = element("div", "pm-math-preview");
  private readonly drawing: FormulaDrawing;

  constructor(
    private node: Node,
    private readonly view: EditorView,
    private readonly getPos: GetPos,
    drawer: NearViewDrawer | null,
  ) {
    this.dom.contentEditable = "false";
    const bar = element("div", "pm-math-bar");
    const label = element("span", "pm-math-label");
    label.textContent = "公式";
    const remove = iconButton(Trash2, "删除", "pm-node-button");
    onPrimaryClick(remove, () => {
      const pos = this.getPos();
      if (pos === undefined || !this.view.editable) return;
      this.view.dispatch(this.view.state.tr.delete(pos, pos + this.node.nodeSize));
      this.view.focus();
    });
    bar.append(label, remove);
    this.source.placeholder = "输入 LaTeX 公式…";
    this.source.spellcheck = false;
    this.source.rows = 1;
    this.source.value = node.attrs.tex;
    this.source.readOnly = !view.editable;
    this.source.addEventListener("input", () => this.showSource(this.source.value));
    this.source.addEventListener("blur", () => this.writeBack());
    this.source.addEventListener("keydown", (event) => this.key(event));
    this.dom.append(bar, this.source, this.preview);
    this.drawing = new FormulaDrawing(this.preview, true, drawer, this.dom, "");
    this.showSource(node.attrs.tex);
  }

  /** Re-drawn on every keystroke; the text area grows with its lines. */
  private showSource(tex: string): void {
    this.source.rows = Math.max(1, tex.split("\n").length);
    this.dom.classList.toggle("pm-math-empty", !tex.trim());
    this.drawing.draw(tex.trim() ? tex : "");
  }

  private writeBack(): void {
    const pos = this.getPos();
    const tex = this.source.value;
    if (pos === undefined || !this.view.editable || tex === this.node.attrs.tex) return;
    this.view.dispatch(this.view.state.tr.setNodeAttribute(pos, "tex", tex));
  }

  private key(event: KeyboardEvent): void {
    if (event.key === "Escape") {
      event.preventDefault();
      this.leave(false);
    } else if (event.key === "Enter" && !event.shiftKey) {
      const text = this.source.value;
      if (text && !text.endsWith("\n")) return;
      event.preventDefault();
      this.source.value = text.replace(/\n$/, "");
      this.leave(true);
    }
  }

  /** Leaves the text area, writing the source back; `onward` puts the cursor in the block after. */
  private leave(onward: boolean): void {
    this.writeBack();
    const pos = this.getPos();
    const { view } = this;
    if (pos !== undefined) {
      let tr = view.state.tr;
      if (!onward) tr = tr.setSelection(NodeSelection.create(tr.doc, pos));
      else {
        const after = pos + view.state.doc.nodeAt(pos)!.nodeSize;
        const next = view.state.doc.resolve(after).nodeAfter;
        if (!next || !next.isTextblock) tr = tr.insert(after, documentSchema.nodes.paragraph.create());
        tr = tr.setSelection(TextSelection.near(tr.doc.resolve(after + 1)));
      }
      view.dispatch(tr.scrollIntoView());
    }
    view.focus();
  }

  update(node: Node): boolean {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.source.readOnly = !this.view.editable;
    if (document.activeElement !== this.source && this.source.value !== node.attrs.tex) {
      this.source.value = node.attrs.tex;
      this.showSource(node.attrs.tex);
    }
    return true;
  }
  selectNode(): void {
    this.dom.classList.add("ProseMirror-selectednode");
  }
  deselectNode(): void {
    this.dom.classList.remove("ProseMirror-selectednode");
  }
  stopEvent(): boolean {
    return true;
  }
  ignoreMutation(): boolean {
    return true;
  }
  destroy(): void {
    this.drawing.end(this.dom);
  }
}

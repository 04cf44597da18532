import type { Node } from "prosemirror-model";
import type { EditorView, NodeView } from "prosemirror-view";
import type { EditorUi } from "../overlays/editorUi";
import { boxOf } from "../menus/placement";
import { element, onPrimaryClick } from "./dom";
import { firstReference } from "./footnoteDefs";

/** How long a reference stays highlighted after its definition's number was clicked. */
export const REFERENCE_FLASH_MS = 1200;

/** A reference: its number in a small round badge; hover shows the text, a click edits it. */
export class FootnoteRefView implements NodeView {
  dom = element("sup", "pm-footnote-ref");

  constructor(
    private node: Node,
    view: EditorView,
    getPos: () => number | undefined,
    ui: EditorUi,
  ) {
    this.dom.textContent = node.attrs.id;
    this.dom.addEventListener("mouseenter", () => {
      const pos = getPos();
      if (pos !== undefined) ui.footnoteHover(pos, this.dom);
    });
    this.dom.addEventListener("mouseleave", () => ui.footnoteLeave());
    this.dom.addEventListener("mousedown", (event) => event.preventDefault());
    onPrimaryClick(this.dom, () => {
      const pos = getPos();
      if (pos === undefined || !view.editable) return;
      ui.open({ kind: "footnote", pos, anchor: boxOf(this.dom.getBoundingClientRect()), editing: true });
    });
  }

  update(node: Node): boolean {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.dom.textContent = node.attrs.id;
    return true;
  }
  stopEvent(event: Event): boolean {
    return event.type === "mousedown" || event.type === "click";
  }
  ignoreMutation(): boolean {
    return true;
  }
}

/**
 * A definition: its number, which scrolls to the first reference with that number and highlights
 * it, then its text, editable in place.
 */
export class FootnoteDefView implements NodeView {
  dom = element("div", "pm-footnote-def");
  contentDOM = element("span", "pm-footnote-def-text");
  private readonly label = element("span", "pm-footnote-def-label");

  constructor(
    private node: Node,
    view: EditorView,
  ) {
    this.dom.dataset.id = node.attrs.id;
    this.label.contentEditable = "false";
    this.label.textContent = node.attrs.id;
    this.label.addEventListener("mousedown", (event) => event.preventDefault());
    onPrimaryClick(this.label, () => {
      const pos = firstReference(view.state.doc, this.node.attrs.id);
      const target = pos === null ? null : view.nodeDOM(pos);
      if (!(target instanceof HTMLElement)) return;
      target.scrollIntoView({ behavior: "smooth", block: "center" });
      target.classList.add("pm-footnote-ref-flash");
      setTimeout(() => target.classList.remove("pm-footnote-ref-flash"), REFERENCE_FLASH_MS);
    });
    this.dom.append(this.label, this.contentDOM);
  }

  update(node: Node): boolean {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.label.textContent = node.attrs.id;
    this.dom.dataset.id = node.attrs.id;
    return true;
  }
  ignoreMutation(mutation: { target: globalThis.Node; type: string }): boolean {
    return this.label.contains(mutation.target) || (mutation.target === this.dom && mutation.type === "attributes");
  }
  stopEvent(event: Event): boolean {
    return this.label.contains(event.target as globalThis.Node);
  }
}

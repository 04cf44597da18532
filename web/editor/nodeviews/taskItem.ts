import { Check } from "lucide-react";
import type { Node } from "prosemirror-model";
import type { EditorView, NodeView } from "prosemirror-view";
import { toggleTaskChecked } from "../commands";
import { element, onPrimaryClick } from "./dom";
import { iconElement } from "./icons";

/**
 * A task item: its check box, then its content. Pressing the box toggles the item, keeps the cursor
 * where it was and gives the focus back to the editor.
 */
export class TaskItemView implements NodeView {
  dom = element("li", "pm-task-item");
  contentDOM = element("div", "pm-task-item-content");
  private readonly box = element("span", "task-checkbox");

  constructor(
    private node: Node,
    view: EditorView,
    getPos: () => number | undefined,
  ) {
    this.dom.dataset.type = "task-item";
    this.box.contentEditable = "false";
    this.box.setAttribute("role", "checkbox");
    this.box.append(iconElement(Check, 12));
    this.box.addEventListener("mousedown", (event) => event.preventDefault());
    onPrimaryClick(this.box, (event) => {
      event.preventDefault();
      const pos = getPos();
      if (pos === undefined || !view.editable) return;
      toggleTaskChecked(pos)(view.state, view.dispatch);
      view.focus();
    });
    this.dom.append(this.box, this.contentDOM);
    this.draw();
  }

  private draw(): void {
    const checked = String(Boolean(this.node.attrs.checked));
    this.dom.dataset.checked = checked;
    this.box.setAttribute("aria-checked", checked);
  }

  update(node: Node): boolean {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.draw();
    return true;
  }
  ignoreMutation(mutation: { target: globalThis.Node; type: string }): boolean {
    return this.box.contains(mutation.target) || (mutation.target === this.dom && mutation.type === "attributes");
  }
  stopEvent(event: Event): boolean {
    return this.box.contains(event.target as globalThis.Node);
  }
}

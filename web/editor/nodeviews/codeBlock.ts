import { Check, Copy, Trash2 } from "lucide-react";
import type { Node } from "prosemirror-model";
import type { EditorView, NodeView } from "prosemirror-view";
import { boxOf } from "../menus/placement";
import { copyText } from "../overlays/actions";
import type { EditorUi } from "../overlays/editorUi";
import { element, onPrimaryClick } from "./dom";
import { iconButton, iconElement } from "./icons";

/** How long the copy button shows its check mark. */
export const COPIED_MARK_MS = 1800;

/** A code block under a header with its language (chosen from a list), a copy and a delete button. */
export class CodeBlockView implements NodeView {
  dom = element("div", "pm-code-block");
  contentDOM = element("code", "pm-code");
  private readonly header = element("div", "pm-code-header");
  private readonly language = element("button", "pm-code-language");
  private readonly copy = iconButton(Copy, "复制", "pm-node-button");
  private readonly pre = element("pre", "pm-code-pre");
  private copiedTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private node: Node,
    private readonly view: EditorView,
    private readonly getPos: () => number | undefined,
    ui: EditorUi,
  ) {
    this.header.contentEditable = "false";
    this.language.type = "button";
    this.language.addEventListener("mousedown", (event) => event.preventDefault());
    onPrimaryClick(this.language, () => {
      const pos = this.getPos();
      if (pos === undefined || !view.editable) return;
      ui.open({ kind: "languagePicker", pos, anchor: boxOf(this.language.getBoundingClientRect()) });
    });
    onPrimaryClick(this.copy, () => void this.copyCode());
    const remove = iconButton(Trash2, "删除", "pm-node-button");
    onPrimaryClick(remove, () => {
      const pos = this.getPos();
      if (pos === undefined || !view.editable) return;
      view.dispatch(view.state.tr.delete(pos, pos + this.node.nodeSize));
      view.focus();
    });
    const spacer = element("span", "pm-code-spacer");
    this.header.append(this.language, spacer, this.copy, remove);
    this.pre.append(this.contentDOM);
    this.dom.append(this.header, this.pre);
    this.draw();
  }

  private draw(): void {
    const language: string = this.node.attrs.language;
    this.language.textContent = language || "选择语言";
    this.language.classList.toggle("placeholder", !language);
    this.language.disabled = !this.view.editable;
    if (language) this.pre.dataset.language = language;
    else delete this.pre.dataset.language;
  }

  private async copyCode(): Promise<void> {
    if (!(await copyText(this.node.textContent))) return;
    this.copy.replaceChildren(iconElement(Check));
    this.copy.classList.add("copied");
    if (this.copiedTimer !== null) clearTimeout(this.copiedTimer);
    this.copiedTimer = setTimeout(() => {
      this.copiedTimer = null;
      this.copy.replaceChildren(iconElement(Copy));
      this.copy.classList.remove("copied");
    }, COPIED_MARK_MS);
  }

  update(node: Node): boolean {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.draw();
    return true;
  }
  ignoreMutation(mutation: { target: globalThis.Node; type: string }): boolean {
    return this.header.contains(mutation.target) || (mutation.type === "attributes" && !this.contentDOM.contains(mutation.target));
  }
  stopEvent(event: Event): boolean {
    return this.header.contains(event.target as globalThis.Node);
  }
  destroy(): void {
    if (this.copiedTimer !== null) clearTimeout(this.copiedTimer);
  }
}

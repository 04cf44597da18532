import { Trash2 } from "lucide-react";
import type { Node } from "prosemirror-model";
import type { EditorView, NodeView } from "prosemirror-view";
import { documentSchema } from "../schema";
import type { EditorUi } from "../overlays/editorUi";
import { element, onPrimaryClick } from "./dom";
import { iconButton } from "./icons";

/** The box is redrawn this long after the last change of the document, not on every keystroke. */
export const TOC_REDRAW_MS = 150;
/** Indent per heading level below the smallest level present. */
export const TOC_INDENT_PX = 16;

export interface TocEntry {
  text: string;
  level: number;
}

// Kept per node: an edit replaces only the nodes on its path, so a redraw walks the changed ones.
const entriesOfNode = new WeakMap<Node, TocEntry[]>();

/** Every heading in document order (headings hold only inline content, so the walk stops at text blocks). */
export function tocEntries(node: Node): TocEntry[] {
  if (node.type === documentSchema.nodes.heading) return [{ text: node.textContent, level: Number(node.attrs.level) }];
  if (node.isTextblock || node.isAtom) return [];
  let entries = entriesOfNode.get(node);
  if (!entries) {
    entries = [];
    node.forEach((child) => entries!.push(...tocEntries(child)));
    entriesOfNode.set(node, entries);
  }
  return entries;
}

/** The table of contents: a box with its label, a delete button and the document's headings. */
export class TocView implements NodeView {
  dom = element("div", "pm-toc");
  private readonly list = element("div", "pm-toc-list");
  private drawn = "";
  private timer: ReturnType<typeof setTimeout> | null = null;
  private readonly unlisten: () => void;

  constructor(
    private node: Node,
    private readonly view: EditorView,
    getPos: () => number | undefined,
    ui: EditorUi,
  ) {
    this.dom.contentEditable = "false";
    const bar = element("div", "pm-toc-bar");
    const label = element("span", "pm-toc-label");
    label.textContent = "目录";
    const remove = iconButton(Trash2, "删除", "pm-node-button");
    onPrimaryClick(remove, () => {
      const pos = getPos();
      if (pos === undefined || !view.editable) return;
      view.dispatch(view.state.tr.delete(pos, pos + this.node.nodeSize));
      view.focus();
    });
    bar.append(label, remove);
    this.dom.append(bar, this.list);
    this.unlisten = ui.onDocChange(() => this.schedule());
    this.redraw(view.state.doc);
  }

  private schedule(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      if (!this.view.isDestroyed) this.redraw(this.view.state.doc);
    }, TOC_REDRAW_MS);
  }

  private redraw(doc: Node): void {
    const entries = tocEntries(doc);
    // The DOM is touched only when the headings changed.
    const key = JSON.stringify(entries.map((e) => [e.text, e.level]));
    if (key === this.drawn) return;
    this.drawn = key;
    if (entries.length === 0) {
      const empty = element("div", "pm-toc-empty");
      empty.textContent = "暂无标题";
      this.list.replaceChildren(empty);
      return;
    }
    const base = Math.min(...entries.map((e) => e.level));
    this.list.replaceChildren(
      ...entries.map(({ text, level }) => {
        const row = element("div", "pm-toc-entry");
        row.textContent = text;
        row.style.paddingLeft = `${(level - base) * TOC_INDENT_PX}px`;
        return row;
      }),
    );
  }

  update(node: Node): boolean {
    if (node.type !== this.node.type) return false;
    this.node = node;
    return true;
  }
  stopEvent(): boolean {
    return true;
  }
  ignoreMutation(): boolean {
    return true;
  }
  destroy(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.unlisten();
  }
}

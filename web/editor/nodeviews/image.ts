import type { Node } from "prosemirror-model";
import type { EditorView, NodeView } from "prosemirror-view";
import type { EditorUi } from "../overlays/editorUi";
import { element } from "./dom";
import { decodedSource, isWebImage } from "./imageSource";

/**
 * An image: web sources as they are, others through the panel's local-file URL; "图片加载失败" in
 * place of a picture that does not load. Right-click opens the image menu.
 */
export class ImageView implements NodeView {
  dom = element("span", "pm-image");
  private readonly img = element("img", "pm-image-picture");
  private readonly failed = element("span", "pm-image-failed");

  constructor(
    private node: Node,
    view: EditorView,
    getPos: () => number | undefined,
    private readonly resolve: (src: string) => string,
    ui: EditorUi,
  ) {
    this.failed.textContent = "图片加载失败";
    this.failed.hidden = true;
    this.img.draggable = false;
    this.img.addEventListener("error", () => {
      this.img.hidden = true;
      this.failed.hidden = false;
    });
    this.img.addEventListener("load", () => {
      this.img.hidden = false;
      this.failed.hidden = true;
    });
    this.dom.addEventListener("contextmenu", (event) => {
      event.preventDefault();
      const pos = getPos();
      if (pos === undefined || !view.editable) return;
      ui.open({ kind: "imageMenu", pos, x: event.clientX, y: event.clientY });
    });
    this.dom.append(this.img, this.failed);
    this.draw();
  }

  private draw(): void {
    const { src, title, width, alt } = this.node.attrs as Record<string, string>;
    const url = isWebImage(src) ? src : this.resolve(decodedSource(src));
    if (this.img.getAttribute("src") !== url) {
      this.img.hidden = false;
      this.failed.hidden = true;
      this.img.src = url;
    }
    this.img.alt = alt;
    this.dom.title = title;
    this.img.style.maxWidth = width === "auto" ? "" : width;
  }

  update(node: Node): boolean {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.draw();
    return true;
  }
  ignoreMutation(): boolean {
    return true;
  }
}

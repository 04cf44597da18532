// Node views are plain DOM; their icons are the page's lucide-react icons, drawn once each and cloned.
import type { LucideIcon } from "lucide-react";
import { createElement } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";

const drawn = new Map<string, SVGElement>();

export function iconElement(icon: LucideIcon, size = 14): SVGElement {
  const key = `${icon.displayName}:${size}`;
  let svg = drawn.get(key);
  if (!svg) {
    const box = document.createElement("div");
    const root = createRoot(box);
    flushSync(() => root.render(createElement(icon, { size, strokeWidth: 1.8 })));
    svg = box.firstElementChild as SVGElement;
    root.unmount();
    drawn.set(key, svg);
  }
  return svg.cloneNode(true) as SVGElement;
}

/** A button of a node view's own controls: never editable, never takes the editor's focus. */
export function iconButton(icon: LucideIcon, label: string, className: string): HTMLButtonElement {
  const button = document.createElement("button");
  button.type = "button";
  button.className = className;
  button.title = label;
  button.setAttribute("aria-label", label);
  button.contentEditable = "false";
  button.append(iconElement(icon));
  button.addEventListener("mousedown", (event) => event.preventDefault());
  return button;
}

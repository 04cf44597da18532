// Inline styles: the only styling a publishing platform's editor keeps from pasted HTML.

/** `prop:value;…` as an ordered map, later declarations replacing earlier ones. */
function declarations(css: string): Map<string, string> {
  const map = new Map<string, string>();
  for (const part of css.split(";")) {
    const colon = part.indexOf(":");
    if (colon > 0) map.set(part.slice(0, colon).trim(), part.slice(colon + 1).trim());
  }
  return map;
}

/** Adds declarations to an element's style attribute; a property given again takes the new value. */
export function addStyle(el: Element, css: string): void {
  const merged = declarations(el.getAttribute("style") ?? "");
  for (const [prop, value] of declarations(css)) {
    merged.delete(prop);
    merged.set(prop, value);
  }
  el.setAttribute("style", [...merged].map(([prop, value]) => `${prop}:${value}`).join(";"));
}

/** Styles every element under `root` that matches `selector`. */
export function styleAll(root: ParentNode, selector: string, css: string): void {
  for (const el of Array.from(root.querySelectorAll(selector))) addStyle(el, css);
}

/** A new element with its text and inline style, for markers and ornaments the looks add. */
export function ornament(doc: Document, tag: string, text: string, css: string): HTMLElement {
  const el = doc.createElement(tag);
  el.textContent = text;
  el.setAttribute("style", css);
  return el;
}

/** Direct children of `parent` matching `selector`. */
export function childrenMatching(parent: Element, selector: string): Element[] {
  return Array.from(parent.children).filter((child) => child.matches(selector));
}

/** Drops the given attributes from every element under `root`. */
export function stripAttributes(root: Element, names: string[]): void {
  for (const el of Array.from(root.querySelectorAll("*"))) {
    for (const name of names) el.removeAttribute(name);
  }
}

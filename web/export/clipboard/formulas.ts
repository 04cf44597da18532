// Formulas back to their TeX: platform editors drop KaTeX's stylesheet, and a drawn formula without
// it pastes as scrambled glyphs.

const TEX = 'annotation[encoding="application/x-tex"]';

function texOf(formula: Element): string {
  return formula.querySelector(TEX)?.textContent?.trim() ?? "";
}

/** The paragraph a display formula stands alone in, which it replaces; else the formula itself. */
function displayBlock(display: Element): Element {
  const parent = display.parentElement;
  const alone = parent?.tagName === "P" && Array.from(parent.childNodes).every((n) => n === display || !n.textContent?.trim());
  return alone ? parent : display;
}

/**
 * Every display formula becomes a paragraph "$$TeX$$", then every remaining inline formula the text
 * "$TeX$".
 */
export function formulasToTex(root: Element): void {
  const doc = root.ownerDocument;
  for (const display of Array.from(root.querySelectorAll(".katex-display"))) {
    const paragraph = doc.createElement("p");
    paragraph.textContent = `$$${texOf(display)}$$`;
    displayBlock(display).replaceWith(paragraph);
  }
  for (const inline of Array.from(root.querySelectorAll(".katex"))) {
    inline.replaceWith(doc.createTextNode(`$${texOf(inline)}$`));
  }
}

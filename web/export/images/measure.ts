// Measuring blocks for the cards in a frame that carries the card's own content stylesheet, so that
// a block measures exactly as it is later drawn.
import type { BlockMeasurer, BlockSize } from "./fillPages";
import { openPageFrame, type PageFrame } from "./frame";
import { imagePage } from "./imagePage";

export const CARD_PADDING = 40;
const MEASURE_CLASS = "quarn-xhs-pg";
const SPLIT_CLASS = "quarn-xhs-split";

/** The measuring boxes: as wide as a card, with its padding. */
function boxStyles(width: number): string {
  return `.${MEASURE_CLASS},.${SPLIT_CLASS}{position:absolute;left:0;top:0;width:${width}px;padding:${CARD_PADDING}px;box-sizing:border-box;display:flow-root}`;
}

/** Formulas are never cut: their text is not a place to split at. */
function splitPoints(paragraph: Element): { node: Text; offset: number }[] {
  const points: { node: Text; offset: number }[] = [];
  const walker = paragraph.ownerDocument.createTreeWalker(paragraph, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
    if (node.parentElement?.closest(".katex")) continue;
    const text = node.data;
    for (let i = 0; i < text.length; i++) {
      const code = text.charCodeAt(i);
      if (code >= 0xdc00 && code <= 0xdfff) continue; // the second half of a surrogate pair
      points.push({ node, offset: i });
    }
  }
  return points;
}

export interface CardMeasurer extends BlockMeasurer {
  close(): void;
}

/**
 * A measurer for blocks styled by `contentStyles(scope)`, where scope is a class selector. The
 * frame is removed by close().
 */
export async function openMeasurer(width: number, contentStyles: (scope: string) => string): Promise<CardMeasurer> {
  const styles = [boxStyles(width), contentStyles(`.${MEASURE_CLASS}`), contentStyles(`.${SPLIT_CLASS}`)];
  const frame: PageFrame = await openPageFrame(
    imagePage(styles, `<div class="${MEASURE_CLASS}"></div><div class="${SPLIT_CLASS}"></div>`),
    width,
    1,
  );
  const { doc } = frame;
  const measureBox = doc.querySelector(`.${MEASURE_CLASS}`) as HTMLElement;
  const splitBox = doc.querySelector(`.${SPLIT_CLASS}`) as HTMLElement;

  const sizeIn = (box: HTMLElement, html: string): BlockSize => {
    box.innerHTML = html;
    const first = box.firstElementChild;
    const margin = first ? Number.parseFloat(doc.defaultView!.getComputedStyle(first).marginBottom) || 0 : 0;
    return { net: box.getBoundingClientRect().height - 2 * CARD_PADDING - margin, margin };
  };

  const wrapped = (content: DocumentFragment) => {
    const p = doc.createElement("p");
    p.append(content);
    return p;
  };
  const isEmpty = (p: Element) => p.textContent!.trim() === "" && !p.querySelector("img,.katex");

  return {
    measure: (html) => sizeIn(measureBox, html),
    split(html, room) {
      if (sizeIn(splitBox, html).net <= room + 2) return { head: html, tail: "" };
      const template = doc.createElement("template");
      template.innerHTML = html;
      const paragraph = template.content.firstElementChild!;
      const points = splitPoints(paragraph);
      if (points.length === 0) return { head: "", tail: html };
      const headUpTo = (count: number) => {
        const range = doc.createRange();
        range.setStart(paragraph, 0);
        if (count >= points.length) range.setEnd(paragraph, paragraph.childNodes.length);
        else range.setEnd(points[count].node, points[count].offset);
        return wrapped(range.cloneContents());
      };
      const fits = (count: number) => {
        const head = headUpTo(count);
        return isEmpty(head) || sizeIn(splitBox, head.outerHTML).net <= room + 2;
      };
      let [low, high] = [0, points.length - 1];
      while (low < high) {
        const mid = Math.ceil((low + high) / 2);
        if (fits(mid)) low = mid;
        else high = mid - 1;
      }
      if (low === 0) return { head: "", tail: html };
      const rest = doc.createRange();
      rest.setStart(points[low].node, points[low].offset);
      rest.setEnd(paragraph, paragraph.childNodes.length);
      const tail = wrapped(rest.cloneContents());
      return { head: headUpTo(low).outerHTML, tail: isEmpty(tail) ? "" : tail.outerHTML };
    },
    close: () => frame.remove(),
  };
}

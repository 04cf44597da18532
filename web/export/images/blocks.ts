// A rendered body as the blocks picture cards are filled with: its top-level elements, each item
// of a top-level list becoming a list of its own (an ordered one keeping its number).

export function splitIntoBlocks(body: Element): string[] {
  const blocks: string[] = [];
  for (const child of Array.from(body.children)) {
    if (child.tagName !== "UL" && child.tagName !== "OL") {
      blocks.push(child.outerHTML);
      continue;
    }
    const first = Number.parseInt(child.getAttribute("start") ?? "1", 10);
    Array.from(child.children).forEach((item, index) => {
      const list = child.cloneNode(false) as Element;
      const copy = item.cloneNode(true) as Element;
      if (child.tagName === "OL") {
        // The number twice: `start` for the list's own marker, `value` for markers the card draws.
        const number = String((Number.isNaN(first) ? 1 : first) + index);
        list.setAttribute("start", number);
        copy.setAttribute("value", number);
      }
      list.append(copy);
      blocks.push(list.outerHTML);
    });
  }
  return blocks;
}

export type BlockKind = "paragraph" | "heading" | "other";

export function blockKind(block: string): BlockKind {
  if (/^<p[\s>]/i.test(block)) return "paragraph";
  if (/^<h[1-6][\s>]/i.test(block)) return "heading";
  return "other";
}

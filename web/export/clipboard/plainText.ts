// The plain-text alternative of copied HTML, for programs that paste text only: blocks apart by an
// empty line, list items and table rows on lines of their own, table cells apart by tabs.

const BLOCKS = new Set(["P", "H1", "H2", "H3", "H4", "H5", "H6", "BLOCKQUOTE", "PRE", "UL", "OL", "TABLE", "NAV", "SECTION", "DIV", "HR"]);
const LINES = new Set(["LI", "TR"]);
// Breaks at element edges; where several meet (a list's end and a paragraph's start), the largest counts.
const LINE_BREAK = "\u0001";
const BLOCK_BREAK = "\u0002";

function walk(node: Node, out: string[], inPre: boolean): void {
  if (node.nodeType === 3) {
    const text = node.textContent ?? "";
    // The markup's own line breaks between elements are not text.
    if (inPre || text.trim() !== "") out.push(text);
    return;
  }
  if (node.nodeType !== 1) return;
  const el = node as Element;
  if (el.tagName === "BR") return void out.push("\n");
  const edge = BLOCKS.has(el.tagName) ? BLOCK_BREAK : LINES.has(el.tagName) ? LINE_BREAK : "";
  out.push(edge);
  let cells = 0;
  for (const child of Array.from(el.childNodes)) {
    if (el.tagName === "TR" && child.nodeType === 1 && cells++ > 0) out.push("\t");
    walk(child, out, inPre || el.tagName === "PRE");
  }
  out.push(edge);
}

/** The readable text of `root`. */
export function plainTextOf(root: Element): string {
  const out: string[] = [];
  walk(root, out, false);
  return out
    .join("")
    .replace(/^[\u0001\u0002]+|[\u0001\u0002]+$/g, "")
    .replace(/[\u0001\u0002]+/g, (breaks) => (breaks.includes(BLOCK_BREAK) ? "\n\n" : "\n"))
    .trimEnd();
}

// renderBody: a document to the sanitised HTML body every export starts from.
import { Fragment, type Node } from "prosemirror-model";
import { serializeMarkdown } from "../../editor/serialize";
import { inlineImages } from "./images";
import { md, TOC_PLACEHOLDER_CLASS } from "./markdown";
import { sanitizeToBody } from "./sanitize";

interface FootnoteDefinition {
  id: string;
  html: string;
}

/** A front-matter block opens the document as kept raw source: `---`, a line break, then keys. */
function isFrontMatter(node: Node): boolean {
  return node.type.name === "raw_block" && /^---[ \t]*\r?\n/.test(node.attrs.text as string);
}

/**
 * The document without what is not printed (front matter) and without its footnote definitions,
 * which come back as the list at the end.
 */
function splitDocument(doc: Node): { body: Node; definitions: FootnoteDefinition[] } {
  const kept: Node[] = [];
  const definitions: FootnoteDefinition[] = [];
  doc.forEach((child, _offset, index) => {
    if (index === 0 && isFrontMatter(child)) return;
    if (child.type.name !== "footnote_def") {
      kept.push(child);
      return;
    }
    const source = child.attrs.source as { markdown: string; text: string } | null;
    const text = child.textContent.trim();
    const html = source && source.text === child.textContent ? md.renderInline(source.markdown) : md.utils.escapeHtml(text);
    definitions.push({ id: child.attrs.id as string, html });
  });
  return { body: doc.copy(Fragment.fromArray(kept)), definitions };
}

function footnoteList(definitions: FootnoteDefinition[]): string {
  if (definitions.length === 0) return "";
  const items = definitions.map(({ id, html }) => {
    const safe = md.utils.escapeHtml(id);
    return `<li id="fn-${safe}">${html} <a class="fn-back" href="#fnref-${safe}">↩</a></li>`;
  });
  return `<hr class="fn-rule"><ol class="footnotes">${items.join("")}</ol>`;
}

/**
 * A heading's anchor: its text lower-cased, blanks to "-", everything but letters, digits, "_"
 * and "-" dropped. Letters of any script count, so Chinese headings get anchors too.
 */
export function headingSlug(text: string): string {
  return text
    .toLowerCase()
    .trim()
    .replace(/\s+/g, "-")
    .replace(/[^\p{L}\p{N}\p{M}_-]/gu, "");
}

const HEADINGS = "h1,h2,h3,h4,h5,h6";

/** Gives every heading a unique id; a repeated slug gets "-1", "-2", … */
function assignHeadingIds(body: HTMLElement): void {
  const used = new Set<string>();
  for (const heading of Array.from(body.querySelectorAll(HEADINGS))) {
    const base = headingSlug(heading.textContent ?? "") || "section";
    let id = base;
    for (let n = 1; used.has(id); n++) id = `${base}-${n}`;
    used.add(id);
    heading.id = id;
  }
}

/** An ordered list linking every heading with an id, each item of class toc-l<level>. */
export function contentsList(body: Element): HTMLOListElement {
  const doc = body.ownerDocument;
  const list = doc.createElement("ol");
  for (const heading of Array.from(body.querySelectorAll(HEADINGS))) {
    if (!heading.id) continue;
    const item = doc.createElement("li");
    item.className = `toc-l${heading.tagName.slice(1)}`;
    const link = doc.createElement("a");
    link.setAttribute("href", `#${heading.id}`);
    link.textContent = heading.textContent ?? "";
    item.append(link);
    list.append(item);
  }
  return list;
}

/** The sanitised body as an element of a detached document, images inlined. */
export async function renderBodyElement(doc: Node, vaultRoot: string): Promise<HTMLElement> {
  const { body, definitions } = splitDocument(doc);
  const html = md.render(serializeMarkdown(body)) + footnoteList(definitions);
  const element = sanitizeToBody(html);
  assignHeadingIds(element);
  for (const nav of Array.from(element.querySelectorAll(`nav.${TOC_PLACEHOLDER_CLASS}`))) {
    if (nav.childElementCount === 0) nav.append(contentsList(element));
  }
  await inlineImages(element, vaultRoot);
  return element;
}

/** The document as sanitised HTML body text, vault images embedded. */
export async function renderBody(doc: Node, vaultRoot: string): Promise<string> {
  return (await renderBodyElement(doc, vaultRoot)).innerHTML;
}

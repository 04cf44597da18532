import { Schema, type DOMOutputSpec, type MarkSpec, type NodeSpec } from "prosemirror-model";
import { nodes as basicNodes, marks as basicMarks } from "prosemirror-schema-basic";
import { bulletList, listItem, orderedList } from "prosemirror-schema-list";
import { tableNodes } from "prosemirror-tables";

const tableSpecs = tableNodes({
  tableGroup: "block",
  cellContent: "block+",
  cellAttributes: {
    alignment: {
      default: null,
      getFromDOM(dom) {
        const value = dom.getAttribute("data-align");
        return value === "left" || value === "center" || value === "right" ? value : null;
      },
      setDOMAttr(value, attrs) {
        if (value) attrs["data-align"] = value;
      },
    },
  },
});
// A Markdown row may hold more cells than its table's header; they are not shown, and are kept as
// written (`hidden`, the source after the row's own cells) so that a save neither drops nor shows them.
const tables = { ...tableSpecs, table_row: { ...tableSpecs.table_row, attrs: { hidden: { default: "" } } } };

/** Width of an image from an inline style, "auto" when it has no max-width. */
export function widthFromStyle(style: string | null | undefined): string {
  const found = /(?:^|;)\s*max-width\s*:\s*([^;]+)/i.exec(style ?? "");
  return found ? found[1].trim() : "auto";
}

/** Only plain web addresses and in-page or absolute paths are live in the editor DOM. */
export function safeLinkHref(href: string): string {
  return /^https?:\/\//i.test(href) || href.startsWith("#") || href.startsWith("/") ? href : "#";
}

const nodes: Record<string, NodeSpec> = {
  // How the file was laid out, so that a save keeps it: a byte order mark, the line ending, the
  // blank text before the first block and after the last (the final line break), and the source
  // text of each top-level block read from it (`sources`, see markdown/blockSource).
  doc: {
    ...basicNodes.doc,
    attrs: {
      bom: { default: false },
      lineEnding: { default: "\n" },
      leading: { default: "" },
      trailing: { default: "" },
      sources: { default: null },
    },
  },
  paragraph: basicNodes.paragraph,
  blockquote: basicNodes.blockquote,
  horizontal_rule: basicNodes.horizontal_rule,
  heading: basicNodes.heading,
  code_block: {
    content: "text*",
    marks: "",
    group: "block",
    code: true,
    defining: true,
    attrs: { language: { default: "" } },
    parseDOM: [
      {
        tag: "pre",
        preserveWhitespace: "full",
        getAttrs(dom) {
          const own = dom.getAttribute("data-language");
          if (own) return { language: own };
          const cls = dom.querySelector("code")?.getAttribute("class") ?? "";
          const found = /(?:^|\s)(?:language|lang)-(\S+)/.exec(cls);
          return { language: found ? found[1] : "" };
        },
      },
    ],
    toDOM(node): DOMOutputSpec {
      const attrs = node.attrs.language ? { "data-language": node.attrs.language } : {};
      return ["pre", attrs, ["code", 0]];
    },
  },
  text: basicNodes.text,
  image: {
    inline: true,
    group: "inline",
    atom: true,
    draggable: true,
    // `alt` is kept so that a file's alternative texts survive a save; `html` is the tag an image
    // was read from, written back while the other attributes still say what it says.
    attrs: { src: { default: "" }, title: { default: "" }, width: { default: "auto" }, alt: { default: "" }, html: { default: null } },
    parseDOM: [
      {
        tag: "img[src]",
        getAttrs(dom) {
          return {
            src: dom.getAttribute("src") ?? "",
            title: dom.getAttribute("title") ?? "",
            width: widthFromStyle(dom.getAttribute("style")),
            alt: dom.getAttribute("alt") ?? "",
          };
        },
      },
    ],
    toDOM(node): DOMOutputSpec {
      const attrs: Record<string, string> = { src: node.attrs.src };
      if (node.attrs.alt) attrs.alt = node.attrs.alt;
      if (node.attrs.title) attrs.title = node.attrs.title;
      if (node.attrs.width !== "auto") attrs.style = `max-width:${node.attrs.width}`;
      return ["img", attrs];
    },
  },
  hard_break: basicNodes.hard_break,
  // `tight` lists are written without blank lines between items; `bullet` is the marker a list was
  // read with (empty: the writer's own choice).
  ordered_list: {
    ...orderedList,
    content: "list_item+",
    group: "block",
    attrs: { ...orderedList.attrs, tight: { default: false } },
  },
  bullet_list: {
    ...bulletList,
    content: "list_item+",
    group: "block",
    attrs: { tight: { default: false }, bullet: { default: "" } },
  },
  list_item: { ...listItem, content: "paragraph block*" },
  task_list: {
    content: "task_item+",
    group: "block",
    attrs: { tight: { default: false }, bullet: { default: "" } },
    parseDOM: [{ tag: 'ul[data-type="task-list"]', priority: 60 }],
    toDOM: () => ["ul", { "data-type": "task-list" }, 0],
  },
  task_item: {
    content: "paragraph block*",
    defining: true,
    attrs: { checked: { default: false } },
    parseDOM: [
      {
        tag: 'li[data-type="task-item"]',
        priority: 60,
        getAttrs: (dom) => ({ checked: dom.getAttribute("data-checked") === "true" }),
      },
    ],
    toDOM: (node) => ["li", { "data-type": "task-item", "data-checked": String(node.attrs.checked) }, 0],
  },
  footnote_ref: {
    inline: true,
    group: "inline",
    atom: true,
    attrs: { id: { default: "" } },
    parseDOM: [{ tag: "footnote-ref", getAttrs: (dom) => ({ id: dom.getAttribute("data-id") ?? "" }) }],
    toDOM: (node) => ["footnote-ref", { "data-id": node.attrs.id }],
  },
  footnote_def: {
    content: "text*",
    marks: "",
    group: "block",
    // `source` keeps a definition read from Markdown with markup the plain text cannot hold
    // (links, images, code, emphasis): { markdown, text }. It is written back while the text is
    // still the one read, so that such markup survives a save. `syntax` is the form it was read in:
    // "html" (`<fn-def data-id="ID">`) or "label" (`[^ID]: text`).
    attrs: { id: { default: "" }, source: { default: null }, syntax: { default: "html" } },
    parseDOM: [{ tag: "footnote-def", getAttrs: (dom) => ({ id: dom.getAttribute("data-id") ?? "" }) }],
    toDOM: (node) => ["footnote-def", { "data-id": node.attrs.id }, 0],
  },
  math_inline: {
    inline: true,
    group: "inline",
    atom: true,
    attrs: { tex: { default: "" } },
    parseDOM: [{ tag: "math-inline", getAttrs: (dom) => ({ tex: dom.getAttribute("data-tex") ?? "" }) }],
    toDOM: (node) => ["math-inline", { "data-tex": node.attrs.tex }],
  },
  math_block: {
    group: "block",
    atom: true,
    attrs: { tex: { default: "" } },
    parseDOM: [{ tag: "math-block", getAttrs: (dom) => ({ tex: dom.getAttribute("data-tex") ?? "" }) }],
    toDOM: (node) => ["math-block", { "data-tex": node.attrs.tex }],
  },
  toc: {
    group: "block",
    atom: true,
    parseDOM: [{ tag: "toc" }],
    toDOM: () => ["toc"],
  },
  ...tables,
  // Source the editor has no structure for (front matter, other HTML blocks, link reference
  // definitions, other inline HTML) is kept verbatim so that a save never drops it.
  raw_block: {
    group: "block",
    atom: true,
    attrs: { text: { default: "" } },
    parseDOM: [
      { tag: "pre[data-raw]", priority: 60, getAttrs: (dom) => ({ text: dom.textContent ?? "" }) },
    ],
    toDOM: (node) => ["pre", { "data-raw": "", class: "pm-raw-block" }, node.attrs.text],
  },
  raw_inline: {
    inline: true,
    group: "inline",
    atom: true,
    attrs: { text: { default: "" } },
    parseDOM: [
      { tag: "code[data-raw]", priority: 60, getAttrs: (dom) => ({ text: dom.textContent ?? "" }) },
    ],
    toDOM: (node) => ["code", { "data-raw": "", class: "pm-raw-inline" }, node.attrs.text],
  },
};

const marks: Record<string, MarkSpec> = {
  textColor: {
    attrs: { color: {} },
    parseDOM: [
      {
        tag: "span",
        getAttrs(dom) {
          const color = dom.style.color;
          return color ? { color } : false;
        },
      },
    ],
    toDOM: (mark) => ["span", { style: `color: ${mark.attrs.color}` }, 0],
  },
  strikethrough: {
    parseDOM: [
      { tag: "s" },
      { tag: "del" },
      { tag: "strike" },
      { style: "text-decoration", getAttrs: (value) => (/line-through/.test(value) ? null : false) },
      { style: "text-decoration-line", getAttrs: (value) => (/line-through/.test(value) ? null : false) },
    ],
    toDOM: () => ["s", 0],
  },
  underline: {
    parseDOM: [
      { tag: "u" },
      { style: "text-decoration", getAttrs: (value) => (/underline/.test(value) ? null : false) },
      { style: "text-decoration-line", getAttrs: (value) => (/underline/.test(value) ? null : false) },
    ],
    toDOM: () => ["u", 0],
  },
  link: {
    ...basicMarks.link,
    // `reference` is the label a link was read through (`[text][label]`) and the form's suffix
    // after the text; the writer keeps that form while the label still leads to the same target.
    attrs: { ...basicMarks.link.attrs, reference: { default: null } },
    toDOM(mark): DOMOutputSpec {
      const attrs: Record<string, string> = { href: safeLinkHref(mark.attrs.href) };
      if (mark.attrs.title) attrs.title = mark.attrs.title;
      return ["a", attrs, 0];
    },
  },
  em: basicMarks.em,
  strong: basicMarks.strong,
  code: basicMarks.code,
};

export const documentSchema = new Schema({ nodes, marks });

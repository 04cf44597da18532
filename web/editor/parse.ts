import MarkdownIt from "markdown-it";
import type Token from "markdown-it/lib/token.mjs";
import type StateBlock from "markdown-it/lib/rules_block/state_block.mjs";
import type StateCore from "markdown-it/lib/rules_core/state_core.mjs";
import type StateInline from "markdown-it/lib/rules_inline/state_inline.mjs";
import { tex } from "@mdit/plugin-tex";
import { MarkdownParser } from "prosemirror-markdown";
import type { Node } from "prosemirror-model";
import { documentSchema, widthFromStyle } from "./schema";

type BlockRule = (state: StateBlock, startLine: number, endLine: number, silent: boolean) => boolean;

/** The markdown-it instance behind `parseMarkdown`; the writer and the image view share its link normalisation. */
export const markdownTokenizer: MarkdownIt = new MarkdownIt("default", {
  html: true,
  linkify: false,
  typographer: false,
  breaks: false,
});
// Only the formula tokens are needed here; the editor draws formulas itself, so KaTeX stays out of
// the start-up script.
markdownTokenizer.use(tex, { render: () => "" });
markdownTokenizer.block.ruler.before("table", "front_matter", frontMatter);
keepReferenceDefinitions(markdownTokenizer);
keepExtraTableCells(markdownTokenizer);
markdownTokenizer.core.ruler.push("task_list", taskList);
markdownTokenizer.core.ruler.push("html_inline_marks", htmlInlineMarks);
markdownTokenizer.core.ruler.push("table_cell_wrap", tableCellWrap);
markdownTokenizer.inline.ruler.before("link", "footnote_ref", footnoteRef);

// ---------------------------------------------------------------------------------------------
// Block rules that keep source the document model has no structure for.

/**
 * A leading `---` block of YAML closed by `---` or `...`, kept verbatim as a raw block. It must
 * start with a key and hold no blank line, so that a document opening with a horizontal rule
 * is not taken for one.
 */
function frontMatter(state: StateBlock, startLine: number, endLine: number, silent: boolean): boolean {
  if (startLine !== 0 || state.parentType !== "root" || state.sCount[0] !== 0) return false;
  if (lineText(state, 0).trimEnd() !== "---") return false;
  if (!/^[\w"'][^:]*:(\s|$)/.test(lineText(state, 1))) return false;
  let close = 1;
  for (; close < endLine; close++) {
    if (state.isEmpty(close)) return false;
    const text = lineText(state, close).trimEnd();
    if (text === "---" || text === "...") break;
  }
  if (close >= endLine) return false;
  if (silent) return true;
  const token = state.push("raw_block", "", 0);
  token.content = state.getLines(0, close + 1, 0, false).replace(/\n+$/, "");
  token.map = [0, close + 1];
  token.block = true;
  state.line = close + 1;
  return true;
}

function lineText(state: StateBlock, line: number): string {
  return state.src.slice(state.bMarks[line] + state.tShift[line], state.eMarks[line]);
}

/**
 * markdown-it consumes link reference definitions without a trace; the wrapped rule also emits
 * them as raw blocks so that definitions (used or not) survive a save.
 */
function keepReferenceDefinitions(md: MarkdownIt): void {
  const original = blockRule(md, "reference");
  md.block.ruler.at("reference", (state: StateBlock, startLine: number, endLine: number, silent: boolean) => {
    if (!original(state, startLine, endLine, silent)) return false;
    if (!silent) {
      const token = state.push("raw_block", "", 0);
      token.content = state.getLines(startLine, state.line, state.blkIndent, false).replace(/\n+$/, "");
      token.map = [startLine, state.line];
      token.block = true;
    }
    return true;
  });
}

function blockRule(md: MarkdownIt, name: string): BlockRule {
  const rules = (md.block.ruler as unknown as { __rules__: { name: string; fn: BlockRule }[] }).__rules__;
  const rule = rules.find((candidate) => candidate.name === name)?.fn;
  if (!rule) throw new Error(`markdown-it has no ${name} rule`);
  return rule;
}

/** The cells of a table line, split at pipes that are not escaped (as markdown-it splits them). */
function tableLineCells(line: string): string[] {
  const cells: string[] = [];
  let current = "";
  let last = 0;
  for (let pos = 0; pos < line.length; pos++) {
    if (line[pos] !== "|") continue;
    if (pos > 0 && line[pos - 1] === "\\") {
      current += line.slice(last, pos - 1);
      last = pos;
    } else {
      cells.push(current + line.slice(last, pos));
      current = "";
      last = pos + 1;
    }
  }
  cells.push(current + line.slice(last));
  if (cells.length && cells[0].trim() === "") cells.shift();
  if (cells.length && cells[cells.length - 1].trim() === "") cells.pop();
  return cells;
}

/**
 * markdown-it drops the cells of a row beyond the header's count. The wrapped rule keeps them as
 * further columns (empty in the other rows), so that their text survives a save.
 */
function keepExtraTableCells(md: MarkdownIt): void {
  const original = blockRule(md, "table");
  md.block.ruler.at(
    "table",
    (state: StateBlock, startLine: number, endLine: number, silent: boolean) => {
      const before = state.tokens.length;
      if (!original(state, startLine, endLine, silent)) return false;
      if (silent) return true;
      const tokens = state.tokens;
      const rows: { close: number; extras: string[] }[] = [];
      let columns = 0;
      for (let i = before; i < tokens.length; i++) {
        const token = tokens[i];
        if (token.type === "th_open") columns++;
        if (token.type !== "tr_open" || tokens[i + 1]?.type !== "td_open") continue;
        let close = i;
        while (tokens[close].type !== "tr_close") close++;
        rows.push({ close, extras: tableLineCells(lineText(state, token.map![0]).trim()).slice(columns) });
      }
      const added = Math.max(0, ...rows.map((row) => row.extras.length));
      if (added === 0) return true;
      const cells = (tag: "th" | "td", texts: string[]) =>
        Array.from({ length: added }, (_, k) => {
          const inline = new state.Token("inline", "", 0);
          inline.content = (texts[k] ?? "").trim();
          inline.children = [];
          return [new state.Token(`${tag}_open`, tag, 1), inline, new state.Token(`${tag}_close`, tag, -1)];
        }).flat();
      // The block state shares its token array with the caller, so it is rebuilt in place.
      const headerClose = tokens.findIndex((token, i) => i > before && token.type === "tr_close");
      const table = tokens.splice(before);
      const insertAt = new Map<number, Token[]>([[headerClose, cells("th", [])]]);
      for (const row of rows) insertAt.set(row.close, cells("td", row.extras));
      table.forEach((token, i) => {
        for (const cell of insertAt.get(before + i) ?? []) tokens.push(cell);
        tokens.push(token);
      });
      return true;
    },
    { alt: ["paragraph", "reference"] },
  );
}

// ---------------------------------------------------------------------------------------------
// Core rule: bullet lists whose items all start with a check box become task lists.

const TASK_MARKER = /^\[([ xX])\](?: |$)/;

function taskMarker(tokens: Token[], itemOpen: number): RegExpExecArray | null {
  const paragraph = tokens[itemOpen + 1];
  const inline = tokens[itemOpen + 2];
  if (paragraph?.type !== "paragraph_open" || inline?.type !== "inline") return null;
  const found = TASK_MARKER.exec(inline.content);
  const first = inline.children?.[0];
  if (!found || first?.type !== "text" || !first.content.startsWith(found[0].slice(0, 3))) return null;
  return found;
}

interface OpenList {
  open: number;
  bullet: boolean;
  allMarked: boolean;
  items: number[];
}

function taskList(state: StateCore): void {
  const tokens = state.tokens;
  const lists: OpenList[] = [];
  const itemClose = new Map<number, number>();
  const itemStack: number[] = [];
  for (let i = 0; i < tokens.length; i++) {
    const token = tokens[i];
    switch (token.type) {
      case "bullet_list_open":
      case "ordered_list_open":
        lists.push({ open: i, bullet: token.type === "bullet_list_open", allMarked: true, items: [] });
        break;
      case "list_item_open":
        itemStack.push(i);
        lists[lists.length - 1]?.items.push(i);
        if (!taskMarker(tokens, i)) for (const list of lists) list.allMarked = false;
        break;
      case "list_item_close":
        itemClose.set(itemStack.pop()!, i);
        break;
      case "bullet_list_close":
      case "ordered_list_close": {
        const list = lists.pop()!;
        if (list.bullet && list.allMarked) {
          tokens[list.open].type = "task_list_open";
          token.type = "task_list_close";
          for (const item of list.items) {
            const found = taskMarker(tokens, item)!;
            tokens[item].type = "task_item_open";
            tokens[item].meta = { checked: found[1] !== " " };
            tokens[itemClose.get(item)!].type = "task_item_close";
            const inline = tokens[item + 2];
            inline.content = inline.content.slice(found[0].length);
            const first = inline.children![0];
            first.content = first.content.slice(Math.min(found[0].length, first.content.length));
          }
        }
        break;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Core rule: raw HTML in blocks and inline content.

const FOOTNOTE_DEF = /^\s*<fn-def\s+data-id\s*=\s*"([^"]*)"\s*>([\s\S]*)<\/fn-def>\s*$/i;
const TOC = /^\s*<toc>\s*<\/toc>\s*$/i;
const IMG_TAG = /<img\b(?:[^>"']|"[^"]*"|'[^']*')*>/i;
const SPAN_COLOR = /^<span\s+style\s*=\s*(?:"\s*color\s*:\s*([^";]*?)\s*;?\s*"|'\s*color\s*:\s*([^';]*?)\s*;?\s*')\s*>$/i;
const BREAK = /^<br\s*\/?>$/i;

function htmlAttribute(tag: string, name: string): string | null {
  const found = new RegExp(`\\s${name}\\s*=\\s*(?:"([^"]*)"|'([^']*)'|([^\\s"'>/]+))`, "i").exec(tag);
  if (!found) return null;
  return decodeEntities(found[1] ?? found[2] ?? found[3] ?? "");
}

function decodeEntities(text: string): string {
  return text.includes("&") ? markdownTokenizer.utils.unescapeAll(text) : text;
}

function imageToken(state: StateCore, tag: string): Token {
  const token = new state.Token("html_image", "img", 0);
  token.meta = {
    src: htmlAttribute(tag, "src") ?? "",
    title: htmlAttribute(tag, "title") ?? "",
    width: widthFromStyle(htmlAttribute(tag, "style")),
    alt: htmlAttribute(tag, "alt") ?? "",
  };
  return token;
}

/** The plain text of inline tokens, as a footnote definition or image alt keeps it. */
export function inlinePlainText(tokens: Token[] | null): string {
  let out = "";
  for (const token of tokens ?? []) {
    switch (token.type) {
      case "text":
      case "code_inline":
      case "raw_inline":
        out += token.content;
        break;
      case "math_inline":
        out += `$${token.content}$`;
        break;
      case "softbreak":
      case "hardbreak":
        out += " ";
        break;
      case "image":
        out += inlinePlainText(token.children);
        break;
      case "html_image":
        out += token.meta.alt;
        break;
      case "footnote_ref":
        out += `[^${token.meta.id}]`;
        break;
    }
  }
  return out;
}

const NEXT_FOOTNOTE_DEF = /\s*<fn-def\s+data-id\s*=\s*"([^"]*)"\s*>([\s\S]*?)<\/fn-def>\s*/iy;

/**
 * The definitions a block holds as [id, text] pairs. Definitions written one after another without
 * a blank line form one block; each is its own definition. A block that is not a run of them
 * whole is one definition up to its last closing tag.
 */
function footnoteDefinitions(source: string): [string, string][] {
  const found: [string, string][] = [];
  NEXT_FOOTNOTE_DEF.lastIndex = 0;
  for (let match; (match = NEXT_FOOTNOTE_DEF.exec(source)); ) {
    found.push([match[1], match[2]]);
    if (NEXT_FOOTNOTE_DEF.lastIndex === source.length) return found;
  }
  const whole = FOOTNOTE_DEF.exec(source);
  return whole ? [[whole[1], whole[2]]] : [];
}

function footnoteDef(state: StateCore, id: string, text: string): Token {
  const def = new state.Token("footnote_def", "", 0);
  const markdown = text.trim();
  const children = state.md.parseInline(markdown, state.env)[0]?.children ?? null;
  def.content = inlinePlainText(children);
  const marked = children?.some((child) => child.type !== "text" && child.type !== "softbreak");
  def.meta = { id, source: marked ? { markdown, text: def.content } : null };
  def.block = true;
  return def;
}

function replaceHtmlBlock(state: StateCore, token: Token): Token[] {
  const source = token.content;
  const definitions = footnoteDefinitions(source);
  if (definitions.length) return definitions.map(([id, text]) => footnoteDef(state, id, text));
  if (TOC.test(source)) {
    const toc = new state.Token("toc", "", 0);
    toc.block = true;
    return [toc];
  }
  const img = IMG_TAG.exec(source);
  // A block that is nothing but an image tag is an image; anything more is kept as raw source,
  // because dropping the rest of the block would lose what the writer wrote.
  if (img && source.replace(img[0], "").trim() === "") {
    const open = new state.Token("paragraph_open", "p", 1);
    const inline = new state.Token("inline", "", 0);
    inline.children = [imageToken(state, img[0])];
    inline.content = img[0];
    const close = new state.Token("paragraph_close", "p", -1);
    return [open, inline, close];
  }
  const raw = new state.Token("raw_block", "", 0);
  raw.content = source.replace(/\n+$/, "");
  raw.block = true;
  return [raw];
}

// Plain tags that stand for marks; the writer uses them where a delimiter run would not read back.
const MARK_TAGS: Record<string, string> = {
  u: "underline",
  strong: "strong",
  b: "strong",
  em: "em",
  i: "em",
  s: "s",
  del: "s",
  strike: "s",
};
const PLAIN_TAG = /^<(\/?)([a-zA-Z]+)\s*>$/;

function replaceInlineHtml(state: StateCore, children: Token[]): Token[] {
  const out: Token[] = [];
  const open = new Map<string, number>();
  // What each open `<span>` opened: a colour or raw source.
  const spans: boolean[] = [];
  const rawInline = (content: string) => {
    const token = new state.Token("raw_inline", "", 0);
    token.content = content;
    return token;
  };
  for (const token of children) {
    if (token.type !== "html_inline") {
      if (token.type === "image") token.meta = { alt: inlinePlainText(token.children) };
      out.push(token);
      continue;
    }
    const tag = token.content;
    const plain = PLAIN_TAG.exec(tag);
    const markName = plain ? MARK_TAGS[plain[2].toLowerCase()] : undefined;
    if (plain && markName) {
      const count = open.get(markName) ?? 0;
      if (!plain[1]) {
        open.set(markName, count + 1);
        out.push(new state.Token(`${markName}_open`, "", 1));
      } else if (count > 0) {
        open.set(markName, count - 1);
        out.push(new state.Token(`${markName}_close`, "", -1));
      } else out.push(rawInline(tag));
    } else if (SPAN_COLOR.test(tag)) {
      const found = SPAN_COLOR.exec(tag)!;
      const color = new state.Token("text_color_open", "span", 1);
      color.meta = { color: (found[1] ?? found[2]).trim() };
      spans.push(true);
      out.push(color);
    } else if (/^<span\b/i.test(tag)) {
      spans.push(false);
      out.push(rawInline(tag));
    } else if (/^<\/span\s*>$/i.test(tag)) {
      out.push(spans.pop() ? new state.Token("text_color_close", "span", -1) : rawInline(tag));
    } else if (/^<img\b/i.test(tag)) {
      out.push(imageToken(state, tag));
    } else if (BREAK.test(tag)) {
      out.push(new state.Token("hardbreak", "br", 0));
    } else {
      out.push(rawInline(tag));
    }
  }
  return out;
}

function htmlInlineMarks(state: StateCore): void {
  const tokens = state.tokens;
  // Built only once a block is replaced; until then the tokens stay where they are.
  let out: Token[] | null = null;
  for (let i = 0; i < tokens.length; i++) {
    const token = tokens[i];
    const start = i;
    let replacement: Token[] | null = null;
    if (token.type === "html_block") replacement = replaceHtmlBlock(state, token);
    // Written on one line, a definition or table of contents is a paragraph of inline HTML.
    else if (token.type === "paragraph_open" && tokens[i + 2]?.type === "paragraph_close") {
      const content = tokens[i + 1].content;
      if (content.startsWith("<") && (FOOTNOTE_DEF.test(content) || TOC.test(content))) {
        replacement = replaceHtmlBlock(state, tokens[i + 1]);
        i += 2;
      }
    }
    if (replacement) {
      out ??= tokens.slice(0, start);
      out.push(...replacement);
      continue;
    }
    // Inline HTML needs a "<" and an image a "![" in the source: most paragraphs skip the walk.
    if (token.type === "inline" && (token.content.includes("<") || token.content.includes("![")) &&
        token.children?.some((child) => child.type === "html_inline" || child.type === "image"))
      token.children = replaceInlineHtml(state, token.children);
    out?.push(token);
  }
  if (out) state.tokens = out;
}

// ---------------------------------------------------------------------------------------------
// Core rule: table cells hold blocks, so their inline content is wrapped in a paragraph.

function tableCellWrap(state: StateCore): void {
  const tokens = state.tokens;
  if (!tokens.some((token) => token.type === "table_open")) return;
  const out: Token[] = [];
  for (let i = 0; i < tokens.length; i++) {
    const token = tokens[i];
    out.push(token);
    if ((token.type === "th_open" || token.type === "td_open") && tokens[i + 1]?.type === "inline") {
      out.push(new state.Token("paragraph_open", "p", 1), tokens[i + 1], new state.Token("paragraph_close", "p", -1));
      i++;
    }
  }
  state.tokens = out;
}

// ---------------------------------------------------------------------------------------------
// Inline rule: `[^id]` is a footnote reference.

function footnoteRef(state: StateInline, silent: boolean): boolean {
  const start = state.pos;
  if (state.src.charCodeAt(start) !== 0x5b || state.src.charCodeAt(start + 1) !== 0x5e) return false;
  const end = state.src.indexOf("]", start + 2);
  if (end < 0 || end >= state.posMax) return false;
  const id = state.src.slice(start + 2, end).trim();
  if (!id) return false;
  if (!silent) {
    const token = state.push("footnote_ref", "", 0);
    token.meta = { id };
  }
  state.pos = end + 1;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Tokens to document nodes.

function cellAlignment(token: Token): { alignment: string | null } {
  // markdown-it writes the alignment as exactly `text-align:X`.
  const style = token.attrGet("style");
  return { alignment: style?.startsWith("text-align:") ? style.slice(11) : null };
}

const parser = new MarkdownParser(documentSchema, markdownTokenizer, {
  blockquote: { block: "blockquote" },
  paragraph: { block: "paragraph" },
  list_item: { block: "list_item" },
  bullet_list: { block: "bullet_list" },
  ordered_list: { block: "ordered_list", getAttrs: (token) => ({ order: Number(token.attrGet("start")) || 1 }) },
  task_list: { block: "task_list" },
  task_item: { block: "task_item", getAttrs: (token) => ({ checked: token.meta.checked }) },
  heading: { block: "heading", getAttrs: (token) => ({ level: Number(token.tag.slice(1)) }) },
  code_block: { block: "code_block", noCloseToken: true },
  fence: { block: "code_block", getAttrs: (token) => ({ language: token.info.trim() }), noCloseToken: true },
  hr: { node: "horizontal_rule" },
  image: {
    node: "image",
    getAttrs: (token) => ({
      src: token.attrGet("src") ?? "",
      title: token.attrGet("title") ?? "",
      width: "auto",
      alt: token.meta?.alt ?? "",
    }),
  },
  html_image: { node: "image", getAttrs: (token) => token.meta },
  hardbreak: { node: "hard_break" },
  em: { mark: "em" },
  strong: { mark: "strong" },
  s: { mark: "strikethrough" },
  underline: { mark: "underline" },
  text_color: { mark: "textColor", getAttrs: (token) => ({ color: token.meta.color }) },
  link: {
    mark: "link",
    getAttrs: (token) => ({ href: token.attrGet("href"), title: token.attrGet("title") || null }),
  },
  code_inline: { mark: "code", noCloseToken: true },
  table: { block: "table" },
  thead: { ignore: true },
  tbody: { ignore: true },
  tr: { block: "table_row" },
  th: { block: "table_header", getAttrs: cellAlignment },
  td: { block: "table_cell", getAttrs: cellAlignment },
  math_inline: { node: "math_inline", getAttrs: (token) => ({ tex: token.content }) },
  math_block: { node: "math_block", getAttrs: (token) => ({ tex: token.content.trim() }) },
  footnote_ref: { node: "footnote_ref", getAttrs: (token) => ({ id: token.meta.id }) },
  footnote_def: { block: "footnote_def", noCloseToken: true, getAttrs: (token) => token.meta },
  toc: { node: "toc" },
  raw_block: { node: "raw_block", getAttrs: (token) => ({ text: token.content }) },
  raw_inline: { node: "raw_inline", getAttrs: (token) => ({ text: token.content }) },
});

/** The document for a Markdown text; an empty text gives one empty paragraph. */
export function parseMarkdown(text: string): Node {
  return parser.parse(text, {});
}

import MarkdownIt from "markdown-it";
import Token from "markdown-it/lib/token.mjs";
import type StateCore from "markdown-it/lib/rules_core/state_core.mjs";
import type StateInline from "markdown-it/lib/rules_inline/state_inline.mjs";
import { tex } from "@mdit/plugin-tex";
import type { Node } from "prosemirror-model";
import { documentSchema, widthFromStyle } from "./schema";
import { buildDoc, sharedAttrs, tokenHandlers, type DocBuilder, type Handler, type TokenRule } from "./markdown/buildDoc";
import { lineEndingOf, recordSources, type LineMarks } from "./markdown/blockSource";
import {
  footnoteDefinition,
  formulasGiveWayToLinks,
  frontMatter,
  keepHiddenTableCells,
  keepReferenceDefinitions,
  rememberReferences,
  ruleOf,
} from "./markdown/rules";

/** The markdown-it instance behind `parseMarkdown`; the writer and the image view share its link normalisation. */
export const markdownTokenizer: MarkdownIt = new MarkdownIt("default", {
  html: true,
  linkify: false,
  typographer: false,
  breaks: false,
});
// markdown-it's own rule rewrites every line break, "\n" too: a copy of the whole text, built line
// by line, even when no character changes. The same result, touching only what changes:
markdownTokenizer.core.ruler.at("normalize", (state: StateCore) => {
  if (state.src.includes("\r")) state.src = state.src.replace(/\r\n?/g, "\n");
  if (state.src.includes("\0")) state.src = state.src.replace(/\0/g, "\uFFFD");
});
// markdown-it takes every link target apart and puts it together again to normalise it; most come
// out as they went in, which the two patterns below tell without that work.
const normalizeLink = markdownTokenizer.normalizeLink;
markdownTokenizer.normalizeLink = (url: string) => (normalizedAlready(url) ? url : normalizeLink(url));
// Only the formula tokens are needed here; the editor draws formulas itself, so KaTeX stays out of
// the start-up script.
markdownTokenizer.use(tex, { render: () => "" });
// Escaped characters stay tokens of their own: the document builder joins all adjacent text anyway.
markdownTokenizer.core.ruler.disable("text_join");
formulasGiveWayToLinks(markdownTokenizer);
rememberReferences(markdownTokenizer);
markdownTokenizer.block.ruler.before("table", "front_matter", frontMatter);
markdownTokenizer.block.ruler.before("reference", "footnote_definition", footnoteDefinition);
keepReferenceDefinitions(markdownTokenizer);
keepHiddenTableCells(markdownTokenizer);
// Before inline content is read, so that the marker is not read as part of it.
markdownTokenizer.core.ruler.after("block", "task_list", taskList);
markdownTokenizer.inline.ruler.before("link", "footnote_ref", footnoteRef);

// ---------------------------------------------------------------------------------------------
// Core rule: bullet lists whose items all start with a check box become task lists.

const TASK_MARKER = /^\[([ xX])\](?: |$)/;

function taskMarker(state: StateCore, itemOpen: number): RegExpExecArray | null {
  const tokens = state.tokens;
  const paragraph = tokens[itemOpen + 1];
  const inline = tokens[itemOpen + 2];
  if (paragraph?.type !== "paragraph_open" || inline?.type !== "inline") return null;
  const found = TASK_MARKER.exec(inline.content);
  // `[x]` is a link when a definition of `x` exists.
  if (!found || (found[1] !== " " && (state.env as { references?: Record<string, unknown> }).references?.X !== undefined)) return null;
  return found;
}

interface OpenList {
  open: number;
  bullet: boolean;
  allMarked: boolean;
  items: number[];
}

function taskList(state: StateCore): void {
  if (state.inlineMode) return;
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
        if (!taskMarker(state, i)) for (const list of lists) list.allMarked = false;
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
            const found = taskMarker(state, item)!;
            tokens[item].type = "task_item_open";
            tokens[item].meta = { checked: found[1] !== " " };
            tokens[itemClose.get(item)!].type = "task_item_close";
            const inline = tokens[item + 2];
            inline.content = inline.content.slice(found[0].length);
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

/** The image attributes an `img` tag says. */
export function imageTagAttrs(tag: string): { src: string; title: string; width: string; alt: string } {
  return {
    src: htmlAttribute(tag, "src") ?? "",
    title: htmlAttribute(tag, "title") ?? "",
    width: widthFromStyle(htmlAttribute(tag, "style")),
    alt: htmlAttribute(tag, "alt") ?? "",
  };
}

/** What replacing raw HTML by document tokens needs: markdown-it for inline text, and its environment. */
type Reading = Pick<StateCore, "Token" | "md" | "env">;

function imageToken(state: Reading, tag: string): Token {
  const token = new state.Token("html_image", "img", 0);
  // The tag itself is kept: it may say more (height, align, a style) than the image can hold.
  token.meta = { ...imageTagAttrs(tag), html: tag };
  return token;
}

/** The plain text of inline tokens, as a footnote definition or image alt keeps it. */
export function inlinePlainText(tokens: Token[] | null): string {
  let out = "";
  for (const token of tokens ?? []) {
    switch (token.type) {
      case "text":
      case "text_special":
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

/** A definition's plain text, and its Markdown when the plain text cannot hold its markup. */
function footnoteText(state: Reading, markdown: string): { text: string; source: { markdown: string; text: string } | null } {
  if (plainInline(markdown)) return { text: markdown, source: null };
  const children = inlineTokens(markdown, state.env);
  const text = inlinePlainText(children);
  const marked = children?.some((child) => child.type !== "text" && child.type !== "softbreak");
  return { text, source: marked ? { markdown, text } : null };
}

function footnoteDef(state: Reading, id: string, markdown: string, map: [number, number] | null): Token {
  const def = new state.Token("footnote_def", "", 0);
  const { text, source } = footnoteText(state, markdown.trim());
  def.content = text;
  def.meta = { id, source, syntax: "html" };
  def.block = true;
  def.map = map;
  return def;
}

function replaceHtmlBlock(state: Reading, token: Token, map: [number, number] | null): Token[] {
  const source = token.content;
  const definitions = footnoteDefinitions(source);
  if (definitions.length) return definitions.map(([id, text]) => footnoteDef(state, id, text, map));
  if (TOC.test(source)) {
    const toc = new state.Token("toc", "", 0);
    toc.block = true;
    toc.map = map;
    return [toc];
  }
  const img = IMG_TAG.exec(source);
  // A block that is nothing but an image tag is an image; anything more is kept as raw source,
  // because dropping the rest of the block would lose what the writer wrote.
  if (img && source.replace(img[0], "").trim() === "") {
    const open = new state.Token("paragraph_open", "p", 1);
    open.map = map;
    const inline = new state.Token("inline", "", 0);
    inline.children = [imageToken(state, img[0])];
    inline.content = img[0];
    const close = new state.Token("paragraph_close", "p", -1);
    return [open, inline, close];
  }
  const raw = new state.Token("raw_block", "", 0);
  raw.content = source.replace(/\n+$/, "");
  raw.block = true;
  raw.map = map;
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

/** The mark tags among inline HTML that have their other half: only those become marks. */
function pairedMarkTags(children: Token[]): Set<Token> {
  const paired = new Set<Token>();
  const open = new Map<string, Token[]>();
  for (const token of children) {
    if (token.type !== "html_inline") continue;
    const plain = PLAIN_TAG.exec(token.content);
    const name = plain?.[2].toLowerCase();
    if (!plain || !name || !MARK_TAGS[name]) continue;
    let stack = open.get(name);
    if (!stack) open.set(name, (stack = []));
    if (!plain[1]) stack.push(token);
    else if (stack.length) {
      paired.add(stack.pop()!);
      paired.add(token);
    }
  }
  return paired;
}

function replaceInlineHtml(state: Reading, children: Token[]): Token[] {
  const out: Token[] = [];
  const paired = pairedMarkTags(children);
  // What each open `<span>` opened: a colour or raw source.
  const spans: boolean[] = [];
  const rawInline = (content: string) => {
    const token = new state.Token("raw_inline", "", 0);
    token.content = content;
    return token;
  };
  for (const token of children) {
    if (token.type !== "html_inline") {
      out.push(token);
      continue;
    }
    const tag = token.content;
    const plain = PLAIN_TAG.exec(tag);
    const markName = plain ? MARK_TAGS[plain[2].toLowerCase()] : undefined;
    if (plain && markName) {
      out.push(paired.has(token) ? new state.Token(`${markName}_${plain[1] ? "close" : "open"}`, "", plain[1] ? -1 : 1) : rawInline(tag));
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

/** The inline tokens of a Markdown text, with raw HTML read as the document reads it. */
export function inlineTokens(markdown: string, env: object = {}): Token[] {
  let children: Token[] = [];
  // Text without carriage returns or NULs needs none of markdown-it's other core rules.
  if (/[\r\0]/.test(markdown)) children = markdownTokenizer.parseInline(markdown, env)[0]?.children ?? [];
  else markdownTokenizer.inline.parse(markdown, markdownTokenizer, env, children);
  return children.some((child) => child.type === "html_inline") ? replaceInlineHtml({ Token, md: markdownTokenizer, env }, children) : children;
}

// The characters at which markdown-it's first inline rule (plain text) stops for the others to look.
const INLINE_STOPS = new Uint8Array(128);
for (const ch of "\n!#$%&*+-:<=>@[\\]^_`{}~") INLINE_STOPS[ch.charCodeAt(0)] = 1;

/** Whether inline content is all plain text (one text token), with no character any inline rule starts at. */
function plainInline(content: string): boolean {
  for (let i = 0; i < content.length; i++) {
    const ch = content.charCodeAt(i);
    if (ch < 128 && INLINE_STOPS[ch]) return false;
  }
  return true;
}

/**
 * Raw HTML read into the document while it is built: HTML blocks become footnote definitions, the
 * table of contents, images or raw blocks; a definition or table of contents written on one line
 * (a paragraph of inline HTML) likewise; inline tags become marks, images and line breaks.
 */
function readHtml(handlers: Record<string, Handler>): void {
  const reading = (builder: DocBuilder): Reading => ({ Token, md: markdownTokenizer, env: builder.env });
  handlers.html_block = (builder, token) =>
    builder.parseTokens(replaceHtmlBlock(reading(builder), token, token.map as [number, number] | null));
  const openParagraph = handlers.paragraph_open;
  handlers.paragraph_open = (builder, token, tokens, i) => {
    const content = tokens[i + 2]?.type === "paragraph_close" ? tokens[i + 1].content : "";
    if (!(content.startsWith("<") && (FOOTNOTE_DEF.test(content) || TOC.test(content)))) return openParagraph(builder, token, tokens, i);
    builder.parseTokens(replaceHtmlBlock(reading(builder), tokens[i + 1], token.map as [number, number] | null));
    return 2;
  };
  const footnoteDefinition = handlers.footnote_def;
  handlers.footnote_def = (builder, token, tokens, i) => {
    // A `[^id]: text` definition: its text is read now that every reference definition is known.
    if (token.meta.markdown !== undefined) {
      const { text, source } = footnoteText(reading(builder), token.meta.markdown);
      token.content = text;
      token.meta = { id: token.meta.id, source, syntax: token.meta.syntax };
    }
    return footnoteDefinition(builder, token, tokens, i);
  };
  handlers.inline = (builder, token) => {
    // Inline content is read only now, so that its tokens are let go as soon as they are built
    // into nodes; inline tokens the reader made itself come with their children.
    let children = token.children ?? [];
    if (!children.length) {
      if (plainInline(token.content)) {
        builder.addText(token.content);
        builder.resetMarks();
        return;
      }
      markdownTokenizer.inline.parse(token.content, markdownTokenizer, builder.env, children);
    }
    // Inline HTML needs a "<" in the source: most paragraphs skip the walk.
    if (token.content.includes("<") && children.some((child) => child.type === "html_inline")) children = replaceInlineHtml(reading(builder), children);
    builder.parseTokens(children);
    builder.resetMarks();
  };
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

const alignmentAttrs = sharedAttrs((style: string) => ({ alignment: style.slice(11) }));

function cellAlignment(token: Token): { alignment: string } | null {
  // markdown-it writes the alignment as exactly `text-align:X`.
  const style = token.attrGet("style");
  return style?.startsWith("text-align:") ? alignmentAttrs(style) : null;
}

const listAttrs = sharedAttrs((key: string) => ({ tight: key[0] === "t", bullet: key.slice(1) }));
const orderedListAttrs = sharedAttrs((key: string) => ({ tight: key[0] === "t", order: Number(key.slice(1)) }));
const headingAttrs = sharedAttrs((level: number) => ({ level }));
const taskItemAttrs = sharedAttrs((checked: boolean) => ({ checked }));

/** Whether a list's items are written without blank lines between them (markdown-it hides their paragraphs). */
function tightList(tokens: Token[], open: number): boolean {
  const level = tokens[open].level + 2;
  for (let i = open + 1; i < tokens.length && tokens[i].level > tokens[open].level; i++)
    if (tokens[i].level === level && tokens[i].type === "paragraph_open") return tokens[i].hidden;
  return false;
}

const rules: Record<string, TokenRule> = {
  blockquote: { block: "blockquote" },
  paragraph: { block: "paragraph" },
  list_item: { block: "list_item" },
  bullet_list: { block: "bullet_list", getAttrs: (token, tokens, i) => listAttrs((tightList(tokens, i) ? "t" : "l") + token.markup) },
  ordered_list: {
    block: "ordered_list",
    getAttrs: (token, tokens, i) => orderedListAttrs((tightList(tokens, i) ? "t" : "l") + (token.attrGet("start") ?? "1")),
  },
  task_list: { block: "task_list", getAttrs: (token, tokens, i) => listAttrs((tightList(tokens, i) ? "t" : "l") + token.markup) },
  task_item: { block: "task_item", getAttrs: (token) => taskItemAttrs(token.meta.checked) },
  heading: { block: "heading", getAttrs: (token) => headingAttrs(token.tag.charCodeAt(1) - 0x30) },
  code_block: { block: "code_block", noCloseToken: true },
  fence: { block: "code_block", getAttrs: (token) => ({ language: token.info.trim() }), noCloseToken: true },
  hr: { node: "horizontal_rule" },
  image: {
    node: "image",
    getAttrs: (token) => ({
      src: token.attrGet("src") ?? "",
      title: token.attrGet("title") ?? "",
      width: "auto",
      alt: inlinePlainText(token.children),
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
    getAttrs: (token) => ({
      href: token.attrGet("href"),
      title: token.attrGet("title") || null,
      reference: token.meta?.reference ?? null,
    }),
  },
  code_inline: { mark: "code", noCloseToken: true },
  table: { block: "table" },
  thead: { ignore: true },
  tbody: { ignore: true },
  tr: { block: "table_row", getAttrs: (token) => (token.meta?.hidden ? { hidden: token.meta.hidden } : null) },
  th: { block: "table_header", getAttrs: cellAlignment },
  td: { block: "table_cell", getAttrs: cellAlignment },
  math_inline: { node: "math_inline", getAttrs: (token) => ({ tex: token.content }) },
  math_block: { node: "math_block", getAttrs: (token) => ({ tex: token.content.trim() }) },
  footnote_ref: { node: "footnote_ref", getAttrs: (token) => ({ id: token.meta.id }) },
  footnote_def: { block: "footnote_def", noCloseToken: true, getAttrs: (token) => token.meta },
  toc: { node: "toc" },
  raw_block: { node: "raw_block", getAttrs: (token) => ({ text: token.content }) },
  raw_inline: { node: "raw_inline", getAttrs: (token) => ({ text: token.content }) },
};

const handlers = tokenHandlers(documentSchema, rules);
readHtml(handlers);
// Table cells hold blocks: the inline content of a cell is read into a paragraph.
for (const cell of ["th", "td"]) {
  const [open, close] = [handlers[`${cell}_open`], handlers[`${cell}_close`]];
  handlers[`${cell}_open`] = (builder, token, tokens, i) => {
    open(builder, token, tokens, i);
    builder.openNode(documentSchema.nodes.paragraph, null, null);
  };
  handlers[`${cell}_close`] = (builder, token, tokens, i) => {
    builder.closeNode();
    close(builder, token, tokens, i);
  };
}
// An image read through a reference definition makes its block depend on that definition.
const addImage = handlers.image;
handlers.image = (builder, token, tokens, i) => {
  addImage(builder, token, tokens, i);
  if (token.meta?.reference)
    builder.noteReference({ label: token.meta.reference.label, href: token.attrGet("src") ?? "", title: token.attrGet("title") || null });
};
// A link around nothing (`[](#anchor)`) holds an empty raw inline node, so that it is kept.
const openLink = handlers.link_open;
handlers.link_open = (builder, token, tokens, i) => {
  openLink(builder, token, tokens, i);
  if (tokens[i + 1]?.type === "link_close") builder.addNode(documentSchema.nodes.raw_inline, { text: "" });
};

type CoreRule = (state: StateCore) => void;
const readInline = ruleOf<CoreRule>(markdownTokenizer.core.ruler, "inline");
const readBlocks = ruleOf<CoreRule>(markdownTokenizer.core.ruler, "block");
const blockRules = markdownTokenizer.core.ruler.getRules("").filter((rule) => rule !== readInline);

// Characters percent-encoding keeps, and escapes already made.
const KEPT_BY_ENCODING = /^(?:[\w\-.~!$&'()*+,;=:@/?#]|%[0-9A-Fa-f]{2})*$/;
// An http(s) address whose host is plain labels (no user, no port), ending where its path, query or fragment starts.
const PLAIN_WEB_ADDRESS = /^https?:\/\/((?:[A-Za-z0-9-]{1,63}\.)*[A-Za-z0-9-]{1,63})(?:[/?#]|$)/;

/**
 * Whether markdown-it's normalisation gives a link target back unchanged: it encodes nothing, and
 * it is a relative target (no scheme, user or host) or an http(s) address with a plain host name.
 */
function normalizedAlready(url: string): boolean {
  if (!KEPT_BY_ENCODING.test(url)) return false;
  if (!url.includes(":") && !url.includes("@")) return !url.startsWith("//");
  const web = PLAIN_WEB_ADDRESS.exec(url);
  return web !== null && web[1].length <= 255;
}

/** markdown-it's tokens for a text, with the inline content of each block still unread, and its line marks. */
function blockTokens(text: string, env: object): LineMarks & { tokens: Token[] } {
  const state = new markdownTokenizer.core.State(text, markdownTokenizer, env);
  let lineStarts: number[] = [];
  let lineEnds: number[] = [];
  for (const rule of blockRules) {
    if (rule !== readBlocks) rule(state);
    else if (state.src) {
      // markdown-it's block parse, keeping its state for the line marks it computed.
      const block = new markdownTokenizer.block.State(state.src, markdownTokenizer, env, state.tokens);
      markdownTokenizer.block.tokenize(block, block.line, block.lineMax);
      lineStarts = block.bMarks;
      lineEnds = block.eMarks;
    }
  }
  return { tokens: state.tokens, lineStarts, lineEnds };
}

/** The document for a Markdown text without remembering where its blocks came from. */
export function readMarkdown(text: string): Node {
  const env = {};
  return buildDoc(documentSchema, handlers, blockTokens(text, env).tokens, env).finish(null);
}

/**
 * The document for a Markdown text; an empty text gives one empty paragraph. Each top-level block
 * remembers the text it was read from, and the document the byte order mark, the line ending and
 * the blank text around the blocks, so that a save gives back what the writer did not change.
 */
export function parseMarkdown(text: string): Node {
  const bom = text.charCodeAt(0) === 0xfeff;
  const body = bom ? text.slice(1) : text;
  const env = {};
  const reading = blockTokens(body, env);
  const { blocks, finish } = buildDoc(documentSchema, handlers, reading.tokens, env);
  const around = recordSources(body, blocks, reading);
  return finish({
    bom,
    lineEnding: lineEndingOf(body),
    leading: around?.leading ?? "",
    // Without the blocks' sources the final line breaks are still kept.
    trailing: around?.trailing ?? /(?:\r\n?|\n)[ \t\r\n]*$/.exec(body)?.[0] ?? "",
    sources: around?.sources ?? null,
  });
}

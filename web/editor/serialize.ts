import { Fragment, type Mark, type Node } from "prosemirror-model";
import { TableMap } from "prosemirror-tables";
import { imageTagAttrs, markdownTokenizer, readMarkdown } from "./parse";
import { assemble, listFamily, type ListContext } from "./markdown/assemble";
import { carryEdit } from "./markdown/carryEdit";
import { stillLeads } from "./markdown/references";

// The writer follows prosemirror-markdown's serializer rule for rule, but keeps its output as a
// list of pieces and looks back only at the last of them: the stock state inspects and re-slices the
// whole output string while writing, which grows super-linearly with the document.

/** How far back the writer looks to tell whether an exclamation mark is escaped. */
const TAIL = 32;

type NodeWriter = (state: MarkdownWriter, node: Node, parent: Node, index: number) => void;

interface MarkWriter {
  open: string | ((state: MarkdownWriter, mark: Mark, parent: Node, index: number) => string);
  close: string | ((state: MarkdownWriter, mark: Mark, parent: Node, index: number) => string);
  mixable?: boolean;
  expelEnclosingWhitespace?: boolean;
  escape?: boolean;
}

const { isPunctChar, isWhiteSpace, isMdAsciiPunct } = markdownTokenizer.utils;

export class MarkdownWriter {
  private pieces: string[] = [];
  delim = "";
  closed: Node | null = null;
  inAutolink: boolean | undefined = undefined;
  atBlockStart = false;
  inTightList = false;
  /** Set while writing a heading or a table cell, where a hard break must stay on one line. */
  oneLine = false;
  /** Per delimiter mark: whether its open run was written as an HTML tag. */
  readonly tagForm = new Map<string, boolean>();
  /** The item marker each list was written with. */
  readonly listMarkers = new Map<Node, string>();
  /** The marker of the item on whose line the next list starts; the list takes another. */
  markerLine: string | undefined = undefined;
  /** Lists written just before and just after the nodes being written, which must not run into them. */
  listBefore: ListContext | null = null;
  listAfter: ListContext | null = null;
  /** Set while trying to write `*`, `_` and `~` in text unescaped. */
  private relaxed = false;
  /** How the open link goes on after its text when written through its reference; null: inline. */
  referenceSuffix: string | null = null;
  document: Node | null = null;

  constructor(
    readonly nodes: Record<string, NodeWriter>,
    readonly marks: Record<string, MarkWriter>,
  ) {}

  get output(): string {
    return this.pieces.join("");
  }

  private put(text: string): void {
    if (text) this.pieces.push(text);
  }

  /** The last character written, empty at the very start. Pieces are never empty. */
  lastChar(): string {
    const last = this.pieces[this.pieces.length - 1];
    return last === undefined ? "" : last[last.length - 1];
  }

  /** Up to `count` of the last characters written. */
  private recent(count: number): string {
    let text = "";
    for (let i = this.pieces.length - 1; i >= 0 && text.length < count; i--) text = this.pieces[i] + text;
    return text.slice(-count);
  }

  /** Runs `render` against a fresh output and returns what it wrote. */
  capture(render: () => void): string {
    const saved = { pieces: this.pieces, delim: this.delim, closed: this.closed };
    this.pieces = [];
    this.delim = "";
    this.closed = null;
    try {
      render();
      return this.output;
    } finally {
      Object.assign(this, saved);
    }
  }

  flushClose(size = 2): void {
    if (!this.closed) return;
    if (!this.atBlank()) this.put("\n");
    if (size > 1) {
      const delimMin = this.delim.replace(/\s+$/, "");
      for (let i = 1; i < size; i++) this.put(delimMin + "\n");
    }
    this.closed = null;
  }

  wrapBlock(delim: string, firstDelim: string | null, node: Node, render: () => void): void {
    const old = this.delim;
    this.write(firstDelim ?? delim);
    this.delim += delim;
    render();
    this.delim = old;
    this.closeBlock(node);
  }

  atBlank(): boolean {
    const last = this.lastChar();
    return last === "" || last === "\n";
  }

  ensureNewLine(): void {
    if (!this.atBlank()) this.put("\n");
  }

  write(content?: string): void {
    this.flushClose();
    if (this.delim && this.atBlank()) this.put(this.delim);
    if (content) this.put(content);
  }

  closeBlock(node: Node): void {
    this.closed = node;
  }

  text(text: string, escape = true): void {
    // Escaped text writes a line break it holds as an entity (see `esc`), so it is one line.
    if (escape || !text.includes("\n")) {
      this.line(text, escape);
      return;
    }
    const lines = text.split("\n");
    for (let i = 0; i < lines.length; i++) {
      this.line(lines[i], escape);
      if (i !== lines.length - 1) this.put("\n");
    }
  }

  private line(line: string, escape: boolean): void {
    this.write();
    // An exclamation mark right before a link would turn it into an image.
    if (!escape && line[0] === "[" && this.lastChar() === "!" && /(^|[^\\])(\\\\)*!$/.test(this.recent(TAIL))) {
      const last = this.pieces.length - 1;
      this.pieces[last] = this.pieces[last].slice(0, -1) + "\\!";
    }
    this.put(escape ? this.esc(line, this.atBlockStart) : line);
  }

  render(node: Node, parent: Node, index: number): void {
    const writer = this.nodes[node.type.name];
    if (!writer) throw new Error(`No Markdown writer for ${node.type.name}`);
    writer(this, node, parent, index);
  }

  renderContent(parent: Node): void {
    parent.forEach((node, _, i) => this.render(node, parent, i));
  }

  private markInfo(name: string): MarkWriter {
    const info = this.marks[name];
    if (!info) throw new Error(`No Markdown writer for mark ${name}`);
    return info;
  }

  /** What has been written on the current line so far (as far as the writer looks back). */
  currentLine(): string {
    const recent = this.recent(TAIL);
    return recent.slice(recent.lastIndexOf("\n") + 1);
  }

  /**
   * Inline content. `*`, `_` and `~` in its text are first written as they are (a writer's
   * `**注意：**这里` stays so), and kept so when the text reads back to the same content; otherwise
   * they are escaped.
   */
  renderInline(parent: Node, fromBlockStart = true): void {
    if (!this.relaxed && hasDelimiterText(parent)) {
      this.relaxed = true;
      let written: string;
      try {
        written = this.capture(() => this.renderInlineContent(parent, fromBlockStart));
      } finally {
        this.relaxed = false;
      }
      const read = readMarkdown(written);
      if (read.childCount === 1 && read.firstChild!.type.name === "paragraph" && read.firstChild!.content.eq(parent.content)) {
        this.text(written, false);
        return;
      }
    }
    this.renderInlineContent(parent, fromBlockStart);
  }

  private renderInlineContent(parent: Node, fromBlockStart: boolean): void {
    // Empty formulas write nothing; taken out first, the marks around them stay open.
    let hasEmpty = false;
    parent.forEach((child) => {
      if (child.type.name === "math_inline" && !inlineTex(child.attrs.tex)) hasEmpty = true;
    });
    if (hasEmpty) {
      const kept: Node[] = [];
      parent.forEach((child) => {
        if (child.type.name !== "math_inline" || inlineTex(child.attrs.tex)) kept.push(child);
      });
      parent = parent.copy(Fragment.fromArray(kept));
    }
    const start = this.pieces.length;
    this.atBlockStart = fromBlockStart;
    let active: Mark[] = [];
    let trailing = "";
    const progress = (node: Node | null, index: number) => {
      let marks = node ? node.marks : [];
      const ownMarks = marks;

      // A hard break that ends a mark would put a line break right before the closing delimiter.
      if (node && node.type.name === "hard_break") marks = marks.filter((m) => crossesBreak(m, parent, index));

      const inner = marks.length ? marks[marks.length - 1] : null;
      const noEsc = inner !== null && this.markInfo(inner.type.name).escape === false;
      const len = marks.length - (noEsc ? 1 : 0);

      // Reorder mixable marks so that those already open stay open.
      outer: for (let i = 0; i < len; i++) {
        const mark = marks[i];
        if (!this.markInfo(mark.type.name).mixable) break;
        for (let j = 0; j < active.length; j++) {
          const other = active[j];
          if (!this.markInfo(other.type.name).mixable) break;
          if (mark.eq(other)) {
            if (i > j) marks = marks.slice(0, j).concat(mark).concat(marks.slice(j, i)).concat(marks.slice(i + 1, len));
            else if (j > i) marks = marks.slice(0, i).concat(marks.slice(i + 1, j)).concat(mark).concat(marks.slice(j, len));
            continue outer;
          }
        }
      }

      let keep = 0;
      while (keep < Math.min(active.length, len) && marks[keep].eq(active[keep])) ++keep;

      // Marks about to open: the one that lasts longest goes outside, so that the shorter closes
      // first instead of all closing and some opening again in one run of delimiters (`*****`).
      if (node && len - keep > 1 && marks.slice(keep, len).every((mark) => this.markInfo(mark.type.name).mixable)) {
        const reach = (mark: Mark) => {
          let end = index;
          for (; end < parent.childCount && mark.isInSet(parent.child(end).marks); end++)
            if (parent.child(end).type.name === "hard_break" && !crossesBreak(mark, parent, end)) break;
          return end;
        };
        const opening = marks.slice(keep, len).map((mark) => ({ mark, end: reach(mark) }));
        opening.sort((a, b) => b.end - a.end);
        marks = marks.slice(0, keep).concat(opening.map((o) => o.mark), marks.slice(len));
      }

      const wasNode = node !== null;
      let leading = trailing;
      trailing = "";
      // Blanks inside a code span are its content and stay where they are.
      if (
        node &&
        node.isText &&
        !noEsc &&
        marks.some((mark) => {
          const info = this.markInfo(mark.type.name);
          return info.expelEnclosingWhitespace && !active.some((m, i) => i < keep && m.eq(mark));
        })
      ) {
        const [, lead, rest] = /^(\s*)(.*)$/m.exec(node.text!)!;
        if (lead) {
          leading += lead;
          node = rest ? (node as Node & { withText(text: string): Node }).withText(rest) : null;
          if (!node) marks = active;
        }
      }
      if (
        node &&
        node.isText &&
        !noEsc &&
        marks.some((mark, i) => {
          const info = this.markInfo(mark.type.name);
          return info.expelEnclosingWhitespace && !this.isMarkAhead(parent, index + 1, marks.slice(0, i + 1));
        })
      ) {
        const [, rest, trail] = /^(.*?)(\s*)$/m.exec(node.text!)!;
        if (trail) {
          trailing = trail;
          node = rest ? (node as Node & { withText(text: string): Node }).withText(rest) : null;
          if (!node) marks = active;
        }
      }

      // Marked text that was all blanks: the blanks go out after the marks close. Marks it does
      // not carry close first, or the blanks would join them.
      if (wasNode && !node) {
        let own = 0;
        while (own < active.length && active[own].isInSet(ownMarks)) own++;
        while (own < active.length) this.text(this.markString(active.pop()!, false, parent, index), false);
        trailing = leading + trailing;
        return;
      }

      if (node || index === parent.childCount)
        while (keep < active.length) this.text(this.markString(active.pop()!, false, parent, index), false);

      if (leading) this.text(leading);

      if (node) {
        while (active.length < len) {
          const add = marks[active.length];
          active.push(add);
          this.text(this.markString(add, true, parent, index), false);
          this.atBlockStart = false;
        }
        if (noEsc && node.isText)
          this.text(
            this.markString(inner!, true, parent, index) + node.text + this.markString(inner!, false, parent, index + 1),
            false,
          );
        else this.render(node, parent, index);
        // Text after a written line break starts a line again: escape what would start a block.
        this.atBlockStart = node.type.name === "hard_break" && this.lastChar() === "\n";
      }
    };
    parent.forEach((node, _, index) => progress(node, index));
    progress(null, parent.childCount);
    this.atBlockStart = false;
    // Blanks at the end of a block are trimmed on reading; the last one goes out as an entity.
    const last = this.pieces.length - 1;
    const blank = this.lastChar();
    if (last >= start && (blank === " " || blank === "\t") && parent.isTextblock && !parent.type.spec.code)
      this.pieces[last] = this.pieces[last].slice(0, -1) + entity(blank);
  }

  renderList(node: Node, delim: string, firstDelim: (index: number) => string): void {
    if (this.closed && this.closed.type === node.type) this.flushClose(3);
    else if (this.inTightList) this.flushClose(1);
    const tight = Boolean(node.attrs.tight) && staysTight(node);
    const prevTight = this.inTightList;
    this.inTightList = tight;
    node.forEach((child, _, i) => {
      if (i && tight) this.flushClose(1);
      this.wrapBlock(delim, firstDelim(i), node, () => this.render(child, node, i));
    });
    this.inTightList = prevTight;
  }

  esc(str: string, startOfLine = false): string {
    const relaxed = this.relaxed;
    str = str.replace(/[`*\\~[\]_$\n\r]|&(?=#?[a-zA-Z0-9]+;)|<(?=[a-zA-Z/!?])/g, (m, i: number) => {
      // A line break inside text (read from an entity) would end the paragraph.
      if (m === "\n" || m === "\r") return entity(m);
      if (relaxed && (m === "*" || m === "_" || m === "~")) return m;
      return m === "_" && i > 0 && i + 1 < str.length && /[A-Za-z0-9]/.test(str[i - 1]) && /[A-Za-z0-9]/.test(str[i + 1]) ? m : "\\" + m;
    });
    if (startOfLine && /^[\s+\-*>#=\d]/.test(str)) {
      str = str
        // A star that starts no list or rule is left to the check of the relaxed form.
        .replace(relaxed ? /^(\+(?=[ \t]|$)|[->]|\*(?=[ \t]|$))/ : /^(\+(?=[ \t]|$)|[-*>])/, "\\$&")
        .replace(/^(\s*)(#{1,6})(\s|$)/, "$1\\$2$3")
        .replace(/^(\s*\d+)([.)])(?=[ \t]|$)/, "$1\\$2")
        .replace(/^=+\s*$/, "\\$&")
        // Leading blanks would be dropped, or turn the block into indented code.
        .replace(/^[ \t]/, entity);
    }
    return str;
  }

  repeat(str: string, n: number): string {
    return str.repeat(Math.max(0, n));
  }

  markString(mark: Mark, open: boolean, parent: Node, index: number): string {
    const info = this.markInfo(mark.type.name);
    const value = open ? info.open : info.close;
    return typeof value === "string" ? value : value(this, mark, parent, index);
  }

  isMarkAhead(parent: Node, index: number, marks: readonly Mark[]): boolean {
    if (index >= parent.childCount) return false;
    const next = parent.child(index);
    if (next.type.name === "hard_break") return marks.every((m) => crossesBreak(m, parent, index));
    return next.marks.length >= marks.length && marks.every((m, i) => m.eq(next.marks[i]));
  }
}

/**
 * Whether a mark stays open over the hard break at `index`: only when what follows the breaks
 * carries it and shows more than blanks.
 */
function crossesBreak(mark: Mark, parent: Node, index: number): boolean {
  let next = index + 1;
  while (next < parent.childCount && parent.child(next).type.name === "hard_break") next++;
  if (next === parent.childCount) return false;
  const after = parent.child(next);
  return mark.isInSet(after.marks) && (!after.isText || /\S/.test(after.text!));
}

/** Whether text in a block holds `*`, `_` or `~` that escaping would mark. */
function hasDelimiterText(parent: Node): boolean {
  let found = false;
  parent.forEach((child) => {
    if (!found && child.isText && !isCode(child) && /[*~]|(?<![A-Za-z0-9])_|_(?![A-Za-z0-9])/.test(child.text!)) found = true;
  });
  return found;
}

/** Whether a list nested in a list item starts on the line after the item's paragraph by itself. */
function interrupts(list: Node): boolean {
  if (!list.type.name.endsWith("_list")) return false;
  if (list.type.name === "ordered_list" && list.attrs.order !== 1) return false;
  const first = list.firstChild?.firstChild;
  return first?.type.name === "paragraph" && !writesNothing(first);
}

/**
 * Whether a list can be written without blank lines: every item a paragraph, optionally followed
 * by lists that start right after it. Anything else needs blank lines to stay apart.
 */
function staysTight(list: Node): boolean {
  let tight = true;
  list.forEach((item) => {
    item.forEach((child, _, i) => {
      if (i === 0 ? child.type.name !== "paragraph" : !interrupts(child)) tight = false;
    });
  });
  return tight;
}

/** A character as a numeric character reference, which reading turns back into that character. */
function entity(ch: string): string {
  return `&#${ch.codePointAt(0)};`;
}

// ---------------------------------------------------------------------------------------------
// Delimiter marks whose run starts or ends with punctuation next to a letter (common in Chinese:
// **注意：**这里) cannot open or close in CommonMark; such runs are written as HTML tags instead.

function charClass(ch: string): "space" | "punct" | "other" {
  if (ch === "") return "space";
  const code = ch.codePointAt(0)!;
  if (isWhiteSpace(code)) return "space";
  if (isMdAsciiPunct(code) || isPunctChar(ch)) return "punct";
  return "other";
}

/** What an inline node starts or ends with, as far as delimiter flanking cares; "" when it writes nothing. */
function edgeChar(node: Node, atEnd: boolean): string {
  if (isCode(node)) return "`";
  if (node.isText) return atEnd ? node.text!.slice(-1) : node.text!.slice(0, 1);
  switch (node.type.name) {
    case "math_inline":
      return inlineTex(node.attrs.tex) ? "$" : "";
    case "raw_inline":
      return atEnd ? node.attrs.text.slice(-1) : node.attrs.text.slice(0, 1);
    case "hard_break":
      return "\n";
    default:
      // Other atoms write markup that begins and ends with punctuation.
      return "!";
  }
}

/** Whether a paragraph's content writes no character at all. */
function writesNothing(paragraph: Node): boolean {
  let nothing = true;
  paragraph.forEach((child) => {
    if (edgeChar(child, false) !== "") nothing = false;
  });
  return nothing;
}

/** The character next to the nodes from `index` on (dir 1) or before `index` (dir -1). */
function charBeside(parent: Node, index: number, dir: 1 | -1): string {
  for (let i = index; i >= 0 && i < parent.childCount; i += dir) {
    const ch = edgeChar(parent.child(i), dir < 0);
    if (ch) return ch;
  }
  return "";
}

/** Text in a code span: it is written between backticks. */
function isCode(node: Node): boolean {
  return node.isText && node.marks.some((mark) => mark.type.name === "code");
}

/** The character each delimiter mark is written with. */
const DELIMITER_CHAR: Record<string, string> = { em: "*", strong: "*", strikethrough: "~" };

function needsTagForm(mark: Mark, parent: Node, index: number): boolean {
  let end = index;
  while (end < parent.childCount && mark.isInSet(parent.child(end).marks)) end++;
  const firstNode = parent.child(index);
  const lastNode = parent.child(end - 1);
  const plainText = (node: Node) => node.isText && !isCode(node);
  // Another mark opening (or closing) at the same place may be written inside this one, so that
  // its delimiter, punctuation, is what this one's delimiter touches.
  const othersChange = (node: Node, beside: number) => {
    const other = beside >= 0 && beside < parent.childCount ? parent.child(beside).marks : [];
    return node.marks.some((m) => m !== mark && !m.isInSet(other));
  };
  const first = othersChange(firstNode, index - 1)
    ? "*"
    : plainText(firstNode)
      ? firstNode.text!.trimStart().slice(0, 1)
      : charBeside(parent, index, 1);
  const last = othersChange(lastNode, end)
    ? "*"
    : plainText(lastNode)
      ? lastNode.text!.trimEnd().slice(-1)
      : charBeside(parent, end - 1, -1);
  const leadingSpace = plainText(firstNode) && /^\s/.test(firstNode.text!);
  const trailingSpace = plainText(lastNode) && /\s$/.test(lastNode.text!);
  const before = leadingSpace ? " " : charBeside(parent, index - 1, -1);
  const after = trailingSpace ? " " : charBeside(parent, end, 1);
  const cannotOpen = charClass(first) === "punct" && charClass(before) === "other";
  const cannotClose = charClass(last) === "punct" && charClass(after) === "other";
  // Inside a word a run may both open and close; next to another mark written with the same
  // character (`***粗斜*粗**` inside a sentence) the runs pair up wrongly.
  const char = DELIMITER_CHAR[mark.type.name];
  const sharesChar = (node: Node) => node.marks.some((other) => other !== mark && DELIMITER_CHAR[other.type.name] === char);
  const inWord = (a: string, b: string) => charClass(a) === "other" && charClass(b) === "other";
  const ambiguous =
    (sharesChar(firstNode) || sharesChar(lastNode)) && (inWord(before, first) || inWord(last, after));
  return cannotOpen || cannotClose || ambiguous;
}

function delimiterMark(name: string, delimiter: string, tag: string): MarkWriter {
  return {
    open(state, mark, parent, index) {
      const asTag = needsTagForm(mark, parent, index);
      state.tagForm.set(name, asTag);
      return asTag ? `<${tag}>` : delimiter;
    },
    close(state) {
      return state.tagForm.get(name) ? `</${tag}>` : delimiter;
    },
    mixable: true,
    expelEnclosingWhitespace: true,
  };
}

// ---------------------------------------------------------------------------------------------
// Node writers.

/**
 * The delimiter of a code span: one backtick more than the longest run inside, padded with a
 * space when the code holds backticks, or starts and ends with a space (reading strips one).
 */
function backticksFor(node: Node, side: number): string {
  let len = 0;
  const text = node.isText ? node.text! : "";
  for (const run of text.match(/`+/g) ?? []) len = Math.max(len, run.length);
  const pad = len > 0 || (text.startsWith(" ") && text.endsWith(" ") && /[^ ]/.test(text));
  const ticks = "`".repeat(len + 1);
  if (!pad) return ticks;
  return side < 0 ? ticks + " " : " " + ticks;
}

/**
 * What follows a link's text when it is written through the reference it was read with: the form
 * it had while its text still names the label (`[label][]`, `[label]`), else `[label]`; null when
 * it has none or the label no longer leads to its target.
 */
function referenceSuffix(state: MarkdownWriter, link: Mark, parent: Node, index: number): string | null {
  const reference = link.attrs.reference as { label: string; suffix: string } | null;
  if (!reference || !state.document) return null;
  if (!stillLeads(state.document, { label: reference.label, href: link.attrs.href, title: link.attrs.title })) return null;
  // The short forms only where the text is the label character for character, as written.
  const { label, suffix } = reference;
  const only = parent.child(index);
  const whole = index + 1 >= parent.childCount || !link.isInSet(parent.child(index + 1).marks);
  if (suffix !== `[${label}]` && whole && only.isText && only.marks.length === 1 && only.text === label && state.esc(label) === label) return suffix;
  return `[${label}]`;
}

function isPlainURL(link: Mark, parent: Node, index: number): boolean {
  if (link.attrs.title || !/^\w+:/.test(link.attrs.href)) return false;
  const content = parent.child(index);
  if (!content.isText || content.marks[content.marks.length - 1] !== link || /[\s<>]/.test(content.text!)) return false;
  // An autolink's target is its text, normalised: `<https://a.cn/\[>` is `https://a.cn/%5C%5B`.
  if (content.text !== link.attrs.href && readableTarget(link.attrs.href) !== content.text) return false;
  return index === parent.childCount - 1 || !link.isInSet(parent.child(index + 1).marks);
}

/**
 * The reader stores targets percent-encoded; they are written as the writer typed them (图片.png,
 * not %E5%9B%BE...) whenever that form reads back to the same target.
 */
function readableTarget(target: string): string {
  const readable = markdownTokenizer.normalizeLinkText(target);
  return readable !== target && markdownTokenizer.normalizeLink(readable) === target ? readable : target;
}

/** A link or image target that reads back unchanged. */
function destination(stored: string): string {
  const target = readableTarget(stored);
  if (/[\s<>]/.test(target)) return "<" + target.replace(/[<>\\]/g, "\\$&") + ">";
  return target.replace(/[()\\]/g, "\\$&");
}

function quotedTitle(title: string): string {
  return title ? ` "${title.replace(/["\\]/g, "\\$&")}"` : "";
}

function htmlAttr(value: string): string {
  return value.replace(/&/g, "&amp;").replace(/"/g, "&quot;");
}

function inlineTex(tex: string): string {
  // An opening `$` before a space, a closing one after a space, or an unescaped `$` inside would
  // end the formula early or keep it from reading back.
  return tex.trim().replace(/(^|[^\\])((?:\\\\)*)\$/g, "$1$2\\$");
}

/** The text of one table cell on a single line. */
function cellText(state: MarkdownWriter, cell: Node): string {
  const parts: string[] = [];
  cell.descendants((node) => {
    if (node.type.name === "code_block") {
      parts.push(node.textContent.split("\n").map((line) => state.esc(line)).join("<br>"));
      return false;
    }
    if (node.isTextblock) {
      parts.push(state.capture(() => state.renderInline(node, false)));
      return false;
    }
    if (node.type.name === "math_block") parts.push(node.attrs.tex ? `$${inlineTex(node.attrs.tex)}$` : "");
    else if (node.type.name === "raw_block") parts.push(node.attrs.text);
    return !node.isAtom;
  });
  // Several blocks in a cell stay apart as line breaks instead of being dropped. A cell is
  // trimmed of any blank on reading, so blanks at its edges go out as entities.
  return parts
    .join("<br>")
    .replace(/\n/g, " ")
    .replace(/\|/g, "\\|")
    .replace(/^\s|\s$/gu, entity);
}

function writeTable(state: MarkdownWriter, table: Node): void {
  const map = TableMap.get(table);
  const lines: string[] = [];
  const saved = state.oneLine;
  state.oneLine = true;
  for (let row = 0; row < map.height; row++) {
    let line = "|";
    for (let col = 0; col < map.width; col++) {
      const pos = map.map[row * map.width + col];
      const rect = map.findCell(pos);
      // A spanned cell is written once, at its top left; the grid positions it covers stay empty.
      const text = rect.left === col && rect.top === row ? cellText(state, table.nodeAt(pos)!) : "";
      line += ` ${text} |`;
    }
    // Cells the file held beyond the header's count go after the row's own, where they stay unseen.
    lines.push(line + table.child(row).attrs.hidden);
    if (row === 0) {
      let delimiter = "|";
      for (let col = 0; col < map.width; col++) {
        const alignment = table.nodeAt(map.map[col])!.attrs.alignment;
        delimiter += alignment === "center" ? " :---: |" : alignment === "right" ? " ---: |" : alignment === "left" ? " :--- |" : " --- |";
      }
      lines.push(delimiter);
    }
  }
  state.oneLine = saved;
  state.text(lines.join("\n"), false);
  state.closeBlock(table);
}

const MARKERS: Record<string, string[]> = { bullet: ["*", "-", "+"], ordered: [".", ")"] };

/**
 * The marker a list is written with: the one it was read with, else the usual one of its kind. Two
 * lists of one family in a row would merge into one list on reading, so a list takes another
 * marker than the list right before it, and at the end of what is written, than the list after it;
 * nor the marker of the item on whose line it starts (`* * *` would read as a horizontal rule).
 */
function listMarker(state: MarkdownWriter, list: Node, usual: string): string {
  const family = listFamily(list);
  const taken = new Set<string | undefined>();
  const before = state.closed;
  if (before !== null && state.listMarkers.has(before) && listFamily(before) === family) taken.add(state.listMarkers.get(before));
  if (before === null && state.delim === "" && state.listBefore?.family === family) taken.add(state.listBefore.marker);
  if (state.delim === "" && state.listAfter?.family === family && state.listAfter.last === list) taken.add(state.listAfter.marker);
  taken.add(state.markerLine);
  state.markerLine = undefined;
  const preferred = (list.attrs.bullet as string | undefined) || usual;
  const marker = taken.has(preferred) ? (MARKERS[family].find((m) => !taken.has(m)) ?? preferred) : preferred;
  state.listMarkers.set(list, marker);
  return marker;
}

const nodeWriters: Record<string, NodeWriter> = {
  blockquote(state, node) {
    state.wrapBlock("> ", null, node, () => state.renderContent(node));
  },
  code_block(state, node) {
    // A backtick fence's info string may hold no backtick; such a language gets a tilde fence.
    const char = node.attrs.language.includes("`") ? "~" : "`";
    let longest = 0;
    for (const run of node.textContent.match(char === "`" ? /`+/g : /~+/g) ?? []) longest = Math.max(longest, run.length);
    const fence = char.repeat(Math.max(3, longest + 1));
    state.write(fence + node.attrs.language + "\n");
    state.text(node.textContent, false);
    state.write("\n");
    state.write(fence);
    state.closeBlock(node);
  },
  heading(state, node) {
    state.write(state.repeat("#", node.attrs.level) + " ");
    const saved = state.oneLine;
    state.oneLine = true;
    let content = state.capture(() => state.renderInline(node, false));
    state.oneLine = saved;
    // A closing run of hashes after a space would be read as the heading's optional end marker,
    // and blanks at the start would be trimmed.
    content = content.replace(/(^|[ \t])(#+[ \t]*)$/, "$1\\$2").replace(/^[ \t]/, entity);
    state.text(content, false);
    state.closeBlock(node);
  },
  horizontal_rule(state, node) {
    // On an item's line (`- ---`) the marker would join the rule's characters.
    state.write();
    const line = state.currentLine();
    state.write(["---", "***", "___"].find((rule) => !line.includes(rule[0])) ?? "---");
    state.closeBlock(node);
  },
  bullet_list(state, node) {
    const marker = listMarker(state, node, "*");
    state.renderList(node, "  ", () => marker + " ");
  },
  ordered_list(state, node) {
    const start: number = node.attrs.order ?? 1;
    const maxW = String(start + node.childCount - 1).length;
    const space = state.repeat(" ", maxW + 2);
    const marker = listMarker(state, node, ".");
    state.renderList(node, space, (i) => {
      const n = String(start + i);
      return state.repeat(" ", maxW - n.length) + n + marker + " ";
    });
  },
  task_list(state, node) {
    const marker = listMarker(state, node, "-");
    state.renderList(node, "  ", (i) => `${marker} ${node.child(i).attrs.checked ? "[x]" : "[ ]"} `);
  },
  list_item(state, node, parent) {
    // An item whose first line is blank ends there; a block after an empty first paragraph
    // starts on the marker line instead.
    const first = node.firstChild;
    if (node.childCount > 1 && first?.type.name === "paragraph" && writesNothing(first)) {
      if (node.child(1).type.name.endsWith("_list")) state.markerLine = state.listMarkers.get(parent);
      node.forEach((child, _, i) => i > 0 && state.render(child, node, i));
    } else state.renderContent(node);
  },
  task_item(state, node) {
    state.renderContent(node);
  },
  paragraph(state, node) {
    state.renderInline(node);
    state.closeBlock(node);
  },
  image(state, node) {
    const { src, title, width, alt, html } = node.attrs as { src: string; title: string; width: string; alt: string; html: string | null };
    // The tag it was read from, while it still says what the image is (it may say more).
    if (html) {
      const read = imageTagAttrs(html);
      if (read.src === src && read.title === title && read.width === width && read.alt === alt) {
        state.write(html);
        return;
      }
    }
    // The bracket form only where reading accepts its target (not `javascript:` and the like).
    if (width === "auto" && markdownTokenizer.validateLink(src)) {
      state.write(`![${state.esc(alt)}](${destination(src)}${quotedTitle(title)})`);
      return;
    }
    let tag = `<img src="${htmlAttr(src)}"`;
    if (alt) tag += ` alt="${htmlAttr(alt)}"`;
    if (title) tag += ` title="${htmlAttr(title)}"`;
    if (width !== "auto") tag += ` style="max-width:${htmlAttr(width)}"`;
    state.write(`${tag} />`);
  },
  hard_break(state, _node, parent, index) {
    for (let i = index + 1; i < parent.childCount; i++)
      if (edgeChar(parent.child(i), false) !== "" && parent.child(i).type.name !== "hard_break") {
        state.write(state.oneLine ? "<br>" : "\\\n");
        return;
      }
    // Only further breaks follow: a backslash would end the block as a lone character, the tag keeps the break.
    state.write("<br>");
  },
  text(state, node, parent, index) {
    let text = node.text!;
    // A formula's closing `$` right before a digit does not close; the digit goes out as an entity.
    if (index > 0 && parent.child(index - 1).type.name === "math_inline" && state.lastChar() === "$" && /^\d/.test(text)) {
      state.write(`&#${text.charCodeAt(0)};`);
      text = text.slice(1);
    }
    // Link text starting with a caret would read as a footnote reference.
    if (text.startsWith("^") && state.lastChar() === "[") {
      state.write("\\^");
      text = text.slice(1);
    }
    state.text(text, !state.inAutolink);
  },
  footnote_ref(state, node) {
    state.write(`[^${node.attrs.id}]`);
  },
  footnote_def(state, node) {
    const source = node.attrs.source as { markdown: string; text: string } | null;
    const plain = node.textContent;
    // The Markdown it was read from, with the writer's edit carried into it.
    const kept = !source ? null : source.text === plain ? source.markdown : carryEdit(source.markdown, source.text, plain, (text) => state.esc(text));
    // The text is read back, trimmed, as inline Markdown, so it is escaped like any text and
    // blanks at its edges go out as entities.
    const text = kept ?? state.esc(node.textContent.replace(/\s*\n\s*/g, " ")).replace(/^\s|\s$/gu, entity);
    if (node.attrs.syntax === "label") {
      // Lines after the first are indented by four, which keeps them in the definition.
      const lines = text.split("\n").map((line, i) => (i === 0 || line === "" ? line : `    ${line}`));
      state.text(`[^${node.attrs.id}]:${lines[0] ? " " : ""}${lines.join("\n")}`, false);
      state.closeBlock(node);
      return;
    }
    // An empty definition keeps no blank line, which would end the HTML block early.
    state.write(`<fn-def data-id="${node.attrs.id}">\n`);
    if (text) state.text(text, false);
    state.ensureNewLine();
    state.write("</fn-def>");
    state.closeBlock(node);
  },
  math_inline(state, node) {
    const tex = inlineTex(node.attrs.tex);
    // An empty formula writes nothing: `$$` would start a display formula that swallows the rest.
    if (!tex) return;
    // A formula ending in a lone backslash would escape its closing `$`; a line break before the
    // closing keeps it (the formula read so ended in that line break).
    const oddBackslashes = /(?:^|[^\\])(?:\\\\)*\\$/.test(tex);
    state.text(`$${tex}${oddBackslashes && !state.oneLine ? "\n" : ""}$`, false);
  },
  math_block(state, node) {
    // A line ending in `$$` would close the formula there; a TeX comment after it keeps it open
    // and means nothing to TeX.
    const tex = (node.attrs.tex as string).replace(/\$\$[ \t]*$/gm, "$& %");
    state.text(`$$\n${tex}\n$$`, false);
    state.closeBlock(node);
  },
  toc(state, node) {
    state.text("<toc>\n</toc>", false);
    state.closeBlock(node);
  },
  table(state, node) {
    writeTable(state, node);
  },
  raw_block(state, node) {
    state.text(node.attrs.text, false);
    state.closeBlock(node);
  },
  raw_inline(state, node) {
    state.text(node.attrs.text, false);
  },
};

const markWriters: Record<string, MarkWriter> = {
  textColor: {
    open: (_state, mark) => `<span style="color: ${mark.attrs.color}">`,
    close: "</span>",
    mixable: true,
    expelEnclosingWhitespace: true,
  },
  strikethrough: delimiterMark("strikethrough", "~~", "s"),
  underline: { open: "<u>", close: "</u>", mixable: true, expelEnclosingWhitespace: true },
  link: {
    open(state, mark, parent, index) {
      state.inAutolink = isPlainURL(mark, parent, index);
      state.referenceSuffix = state.inAutolink ? null : referenceSuffix(state, mark, parent, index);
      return state.inAutolink ? "<" : "[";
    },
    close(state, mark) {
      const inAutolink = state.inAutolink;
      state.inAutolink = undefined;
      if (inAutolink) return ">";
      if (state.referenceSuffix !== null) return `]${state.referenceSuffix}`;
      const href = readableTarget(mark.attrs.href);
      const target = /[\s<>]/.test(href) ? destination(href) : href.replace(/[()"\\]/g, "\\$&");
      return `](${target}${quotedTitle(mark.attrs.title ?? "")})`;
    },
    mixable: true,
  },
  em: delimiterMark("em", "*", "em"),
  strong: delimiterMark("strong", "**", "strong"),
  code: {
    open: (_state, _mark, parent, index) => backticksFor(parent.child(index), -1),
    close: (_state, _mark, parent, index) => backticksFor(parent.child(index - 1), 1),
    escape: false,
  },
};

/** The canonical Markdown of some top-level nodes of a document, next to the lists around them. */
function writeNodes(doc: Node, from: number, to: number, before: ListContext | null, after: ListContext | null): { text: string; lastMarker?: string } {
  const state = new MarkdownWriter(nodeWriters, markWriters);
  state.document = doc;
  state.listBefore = before;
  state.listAfter = after;
  for (let i = from; i < to; i++) state.render(doc.child(i), doc, i);
  return { text: state.output, lastMarker: state.listMarkers.get(doc.child(to - 1)) };
}

/**
 * The Markdown text of a document. Blocks still as they were read are written as they were read,
 * with what stood between them; changed and new blocks in the canonical form (blocks separated by
 * one blank line). A new document is written without a final line break.
 */
export function serializeMarkdown(doc: Node): string {
  return assemble(doc, writeNodes);
}

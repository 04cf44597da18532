import type Token from "markdown-it/lib/token.mjs";
import { Fragment, Mark, type MarkType, type Node, type NodeType, type Schema } from "prosemirror-model";

// Document nodes from markdown-it's tokens. Marks are kept per type as a stack, so that emphasis
// inside emphasis (`*a *b* c*`) or a colour inside another keeps the outer one when the inner closes.
// Text is gathered while its marks stay the same and becomes one text node, and nodes whose content
// is always valid are created without the content check.

/** A target a link or image reaches through a reference definition. */
export interface ReferenceUse {
  label: string;
  href: string;
  title: string | null;
}

/** A top-level node, the source lines it was read from, and the references its text uses. */
export interface TopLevelBlock {
  node: Node;
  map: [number, number] | null;
  references: ReferenceUse[] | null;
}

type Attrs = Record<string, unknown> | null;

/** How one token type becomes part of the document. */
export type TokenRule =
  | { block: string; getAttrs?: (token: Token, tokens: Token[], i: number) => Attrs; noCloseToken?: boolean }
  | { node: string; getAttrs?: (token: Token, tokens: Token[], i: number) => Attrs }
  | { mark: string; getAttrs?: (token: Token, tokens: Token[], i: number) => Attrs; noCloseToken?: boolean }
  | { ignore: true };

/**
 * A node being read: its content so far. Frames and their arrays are reused as the builder goes up
 * and down; each node gets an array of its exact length, so that no spare room stays with the document.
 */
interface Frame {
  type: NodeType;
  attrs: Attrs;
  content: Node[];
  count: number;
  map: [number, number] | null;
}

/** Reads a token into the document; returns how many tokens after it it read too. */
export type Handler = (builder: DocBuilder, token: Token, tokens: Token[], i: number) => number | void;

// Content markdown-it may leave invalid for the schema (an empty quote or cell, an item that starts
// with a code block) is filled as the schema asks; everything else is created as it is.
const CONTENT_CHECKS: Record<string, (content: Node[]) => boolean> = {
  blockquote: (content) => content.length > 0,
  list_item: (content) => content[0]?.type.name === "paragraph",
  task_item: (content) => content[0]?.type.name === "paragraph",
  table: (content) => content.length > 0,
  table_cell: (content) => content.length > 0,
  table_header: (content) => content.length > 0,
};

/**
 * Attrs whose values repeat (levels, alignments) are shared objects, each with an empty node per
 * type standing for it: nodes with those attrs are made as its copies, which skips building the
 * attrs anew for every node.
 */
const templates = new WeakMap<object, Map<NodeType, Node>>();

function withAttrs(type: NodeType, attrs: Attrs, content: Node[]): Node {
  const byType = attrs && templates.get(attrs);
  if (!byType) return type.create(attrs, content);
  let template = byType.get(type);
  if (!template) byType.set(type, (template = type.create(attrs)));
  return template.copy(Fragment.fromArray(content));
}

/** One shared attrs object per key. */
export function sharedAttrs<K, A extends object>(make: (key: K) => A): (key: K) => A {
  const made = new Map<K, A>();
  return (key) => {
    let attrs = made.get(key);
    if (!attrs) {
      made.set(key, (attrs = make(key)));
      templates.set(attrs, new Map());
    }
    return attrs;
  };
}

/** Text nodes have this (undeclared) method: a copy with other text and the same marks. */
type TextNode = Node & { withText(text: string): Node };

export class DocBuilder {
  readonly blocks: TopLevelBlock[] = [];
  private readonly frames: Frame[] = [];
  private depth = 0;
  private marks: readonly Mark[] = Mark.none;
  private readonly open = new Map<MarkType, Mark[]>();
  /** The mark set of a single mark, shared, so text under it can share its template. */
  private readonly singleMarks = new Map<Mark, readonly Mark[]>();
  /** A text node per mark set, copied for every text with those marks (no sorting of the set each time). */
  private readonly textTemplates = new Map<readonly Mark[], TextNode>();
  private text = "";
  private textMarks: readonly Mark[] = Mark.none;
  /** Links and images through a reference in the top-level block being read. */
  private references: ReferenceUse[] | null = null;

  noteReference(use: ReferenceUse): void {
    (this.references ??= []).push(use);
  }

  constructor(
    readonly schema: Schema,
    readonly handlers: Record<string, Handler>,
    /** markdown-it's environment of the parse (its reference definitions). */
    readonly env: object,
  ) {
    this.frames.push({ type: schema.topNodeType, attrs: null, content: [], count: 0, map: null });
  }

  private flushText(): void {
    if (!this.text) return;
    const marks = this.textMarks;
    let node: Node;
    if (marks.length === 0) node = this.schema.text(this.text);
    else {
      const template = this.textTemplates.get(marks);
      if (template) node = template.withText(this.text);
      else this.textTemplates.set(marks, (node = this.schema.text(this.text, marks) as TextNode));
    }
    this.append(node);
    this.text = "";
  }

  addText(text: string): void {
    if (!text) return;
    if (this.text && this.textMarks !== this.marks && !Mark.sameSet(this.textMarks, this.marks)) this.flushText();
    this.textMarks = this.marks;
    this.text += text;
  }

  openMark(mark: Mark): void {
    if (mark.attrs.reference) this.noteReference({ label: mark.attrs.reference.label, href: mark.attrs.href, title: mark.attrs.title });
    let stack = this.open.get(mark.type);
    if (!stack) this.open.set(mark.type, (stack = []));
    stack.push(mark);
    this.marks = this.withMark(mark);
  }

  private withMark(mark: Mark): readonly Mark[] {
    if (this.marks.length > 0) return mark.addToSet(this.marks);
    let single = this.singleMarks.get(mark);
    if (!single) this.singleMarks.set(mark, (single = [mark]));
    return single;
  }

  closeMark(type: MarkType): void {
    const stack = this.open.get(type);
    stack?.pop();
    const outer = stack?.[stack.length - 1];
    if (outer) this.marks = outer.addToSet(this.marks);
    else this.marks = this.marks.length === 1 && this.marks[0].type === type ? Mark.none : type.removeFromSet(this.marks);
  }

  /** Marks do not reach past the inline content they were opened in. */
  resetMarks(): void {
    this.flushText();
    this.marks = Mark.none;
    if (this.open.size) this.open.clear();
  }

  addNode(type: NodeType, attrs: Attrs, map: [number, number] | null = null): void {
    this.flushText();
    const node = type.create(attrs, null, this.marks);
    this.push(node, map);
  }

  /** A block of plain text (code, a footnote definition), made at once. */
  addTextblock(type: NodeType, attrs: Attrs, text: string, map: [number, number] | null): void {
    this.flushText();
    this.push(type.create(attrs, text ? this.schema.text(text) : null), map);
  }

  openNode(type: NodeType, attrs: Attrs, map: [number, number] | null): void {
    this.flushText();
    const frame = this.frames[++this.depth];
    if (!frame) this.frames.push({ type, attrs, content: [], count: 0, map });
    else {
      frame.type = type;
      frame.attrs = attrs;
      frame.count = 0;
      frame.map = map;
    }
  }

  closeNode(): void {
    this.flushText();
    const frame = this.frames[this.depth--];
    const { type, attrs, map } = frame;
    const content = frame.content.slice(0, frame.count);
    const check = CONTENT_CHECKS[type.name];
    let node: Node | null;
    if (check && !check(content)) node = type.createAndFill(attrs, content);
    else node = withAttrs(type, attrs, content);
    if (node) this.push(node, map);
  }

  private push(node: Node, map: [number, number] | null): void {
    this.append(node);
    if (this.depth === 0) {
      this.blocks.push({ node, map, references: this.references });
      this.references = null;
    }
  }

  private append(node: Node): void {
    const frame = this.frames[this.depth];
    frame.content[frame.count++] = node;
  }

  parseTokens(tokens: Token[], release = false): void {
    for (let i = 0; i < tokens.length; i++) {
      const token = tokens[i];
      const handler = this.handlers[token.type];
      if (!handler) throw new Error(`Token type \`${token.type}\` not supported by the Markdown reader`);
      const last = i + (handler(this, token, tokens, i) ?? 0);
      // Tokens read are let go at once, so that the collector need not keep them while the rest is read.
      if (release) for (; i < last; i++) (tokens as (Token | null)[])[i] = null;
      else i = last;
      if (release) (tokens as (Token | null)[])[i] = null;
    }
  }

  /** The document node, with its own attrs. */
  finish(attrs: Attrs): Node {
    this.flushText();
    const top = this.frames[0];
    return top.count ? top.type.create(attrs, top.content.slice(0, top.count)) : top.type.createAndFill(attrs)!;
  }
}

function withoutTrailingNewline(text: string): string {
  return text.endsWith("\n") ? text.slice(0, -1) : text;
}

/** The token handlers for a set of rules, in the manner of prosemirror-markdown's parser. */
export function tokenHandlers(schema: Schema, rules: Record<string, TokenRule>): Record<string, Handler> {
  const handlers: Record<string, Handler> = Object.create(null);
  const attrsOf = (rule: { getAttrs?: (token: Token, tokens: Token[], i: number) => Attrs }, token: Token, tokens: Token[], i: number) =>
    rule.getAttrs ? rule.getAttrs(token, tokens, i) : null;
  for (const [name, rule] of Object.entries(rules)) {
    if ("block" in rule) {
      const type = schema.nodes[rule.block];
      if (rule.noCloseToken) {
        handlers[name] = (b, token, tokens, i) =>
          b.addTextblock(type, attrsOf(rule, token, tokens, i), withoutTrailingNewline(token.content), token.map as [number, number] | null);
      } else {
        handlers[`${name}_open`] = (b, token, tokens, i) =>
          b.openNode(type, attrsOf(rule, token, tokens, i), token.map as [number, number] | null);
        handlers[`${name}_close`] = (b) => b.closeNode();
      }
    } else if ("node" in rule) {
      const type = schema.nodes[rule.node];
      handlers[name] = (b, token, tokens, i) => b.addNode(type, attrsOf(rule, token, tokens, i), token.map as [number, number] | null);
    } else if ("mark" in rule) {
      const type = schema.marks[rule.mark];
      if (rule.noCloseToken) {
        handlers[name] = (b, token, tokens, i) => {
          b.openMark(type.create(attrsOf(rule, token, tokens, i)));
          b.addText(withoutTrailingNewline(token.content));
          b.closeMark(type);
        };
      } else {
        handlers[`${name}_open`] = (b, token, tokens, i) => b.openMark(type.create(attrsOf(rule, token, tokens, i)));
        handlers[`${name}_close`] = (b) => b.closeMark(type);
      }
    } else {
      handlers[`${name}_open`] = () => {};
      handlers[`${name}_close`] = () => {};
    }
  }
  handlers.text = (b, token) => b.addText(token.content);
  handlers.text_special = handlers.text;
  handlers.inline = (b, token) => {
    b.parseTokens(token.children ?? []);
    b.resetMarks();
  };
  handlers.softbreak = (b) => b.addText(" ");
  return handlers;
}

/** The document for a token stream, and its top-level nodes with the lines each was read from. */
export function buildDoc(
  schema: Schema,
  handlers: Record<string, Handler>,
  tokens: Token[],
  env: object,
): { blocks: TopLevelBlock[]; finish: (attrs: Attrs) => Node } {
  const builder = new DocBuilder(schema, handlers, env);
  builder.parseTokens(tokens, true);
  return { blocks: builder.blocks, finish: (attrs) => builder.finish(attrs) };
}

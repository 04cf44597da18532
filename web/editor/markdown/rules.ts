import type MarkdownIt from "markdown-it";
import type StateBlock from "markdown-it/lib/rules_block/state_block.mjs";
import type StateInline from "markdown-it/lib/rules_inline/state_inline.mjs";

// Reading rules that markdown-it itself does not have: front matter, footnote definitions in the
// `[^id]: text` form, cells beyond a table's header, and inline formulas that give way to links.

type BlockRule = (state: StateBlock, startLine: number, endLine: number, silent: boolean) => boolean;
type InlineRule = (state: StateInline, silent: boolean) => boolean;

export function ruleOf<T>(ruler: unknown, name: string): T {
  const rules = (ruler as { __rules__: { name: string; fn: T }[] }).__rules__;
  const rule = rules.find((candidate) => candidate.name === name)?.fn;
  if (!rule) throw new Error(`markdown-it has no ${name} rule`);
  return rule;
}

export function lineText(state: StateBlock, line: number): string {
  return state.src.slice(state.bMarks[line] + state.tShift[line], state.eMarks[line]);
}

const YAML_KEY = /^[\w"'][^:]*:(\s|$)/;

/**
 * A YAML block between `---` lines at the very start (closed by `---` or `...`), kept verbatim as a
 * raw block. Blank and comment lines may stand in it; its first other line must be a key, so that
 * a document opening with a horizontal rule is not taken for one.
 */
export function frontMatter(state: StateBlock, startLine: number, endLine: number, silent: boolean): boolean {
  if (startLine !== 0 || state.parentType !== "root" || state.sCount[0] !== 0) return false;
  if (lineText(state, 0).trimEnd() !== "---") return false;
  let keyed = false;
  let close = 1;
  for (; close < endLine; close++) {
    const text = lineText(state, close).trimEnd();
    if (text === "---" || text === "...") break;
    if (keyed || text === "" || text.startsWith("#")) continue;
    if (!YAML_KEY.test(text)) return false;
    keyed = true;
  }
  if (close >= endLine || !keyed) return false;
  if (silent) return true;
  const token = state.push("raw_block", "", 0);
  token.content = state.getLines(0, close + 1, 0, false).replace(/\n+$/, "");
  token.map = [0, close + 1];
  token.block = true;
  state.line = close + 1;
  return true;
}

const FOOTNOTE_LABEL = /^\[\^([^\]\n]+)\]:/;

/**
 * A footnote definition written `[^id]: text` at the top level. Its text goes on over lines
 * indented by four or more (blank lines between such lines included) and over lazy lines of its
 * paragraph. The token carries the Markdown of the text; its plain text is taken once references
 * are known (`finishFootnoteDefinition`).
 */
export function footnoteDefinition(state: StateBlock, startLine: number, endLine: number, silent: boolean): boolean {
  if (state.level !== 0 || state.blkIndent !== 0 || state.sCount[startLine] >= 4) return false;
  const start = state.bMarks[startLine] + state.tShift[startLine];
  if (state.src.charCodeAt(start) !== 0x5b || state.src.charCodeAt(start + 1) !== 0x5e) return false;
  const first = lineText(state, startLine);
  const found = FOOTNOTE_LABEL.exec(first);
  if (!found || !found[1].trim()) return false;
  if (silent) return true;
  const terminators = state.md.block.ruler.getRules("paragraph");
  const terminates = (line: number) => terminators.some((rule) => rule(state, line, endLine, true));
  let end = startLine + 1;
  let inParagraph = first.slice(found[0].length).trim() !== "";
  for (let line = startLine + 1; line < endLine; line++) {
    if (state.isEmpty(line)) {
      inParagraph = false;
      continue;
    }
    if (state.sCount[line] >= 4) {
      inParagraph = true;
      end = line + 1;
      continue;
    }
    if (!inParagraph || FOOTNOTE_LABEL.test(lineText(state, line)) || terminates(line)) break;
    end = line + 1;
  }
  const rest = end > startLine + 1 ? state.getLines(startLine + 1, end, 4, false) : "";
  const token = state.push("footnote_def", "", 0);
  token.meta = { id: found[1].trim(), syntax: "label", markdown: `${first.slice(found[0].length)}\n${rest}`.trim() };
  token.map = [startLine, end];
  token.block = true;
  state.line = end;
  return true;
}

/** How many cells `tableLineCells` finds in a trimmed table line, counted without splitting it. */
function cellCount(line: string): number {
  let pipes = 0;
  let last = -1;
  for (let at = line.indexOf("|"); at >= 0; at = line.indexOf("|", at + 1)) {
    if (at > 0 && line.charCodeAt(at - 1) === 0x5c) continue;
    pipes++;
    last = at;
  }
  if (pipes === 0) return 1;
  return pipes + 1 - (line.charCodeAt(0) === 0x7c ? 1 : 0) - (last === line.length - 1 ? 1 : 0);
}

/** The cells of a table line, split at pipes that are not escaped (as markdown-it splits them). */
function tableLineCells(line: string): { text: string; end: number }[] {
  const cells: { text: string; end: number }[] = [];
  let current = "";
  let last = 0;
  for (let pos = 0; pos < line.length; pos++) {
    if (line[pos] !== "|") continue;
    if (pos > 0 && line[pos - 1] === "\\") {
      current += line.slice(last, pos - 1);
      last = pos;
    } else {
      cells.push({ text: current + line.slice(last, pos), end: pos + 1 });
      current = "";
      last = pos + 1;
    }
  }
  cells.push({ text: current + line.slice(last), end: line.length });
  if (cells.length && cells[0].text.trim() === "") cells.shift();
  if (cells.length && cells[cells.length - 1].text.trim() === "") cells.pop();
  return cells;
}

/**
 * markdown-it drops the cells of a row beyond the header's count, and so does a reader of the file:
 * the wrapped rule keeps their source on the row (`meta.hidden`), to be written back after the row's
 * own cells, where they stay out of sight.
 */
export function keepHiddenTableCells(md: MarkdownIt): void {
  const original = ruleOf<BlockRule>(md.block.ruler, "table");
  md.block.ruler.at(
    "table",
    (state: StateBlock, startLine: number, endLine: number, silent: boolean) => {
      const before = state.tokens.length;
      if (!original(state, startLine, endLine, silent)) return false;
      if (silent) return true;
      const tokens = state.tokens;
      let columns = 0;
      for (let i = before; i < tokens.length; i++) {
        const token = tokens[i];
        if (token.type === "th_open") columns++;
        if (token.type !== "tr_open" || tokens[i + 1]?.type !== "td_open" || !token.map) continue;
        const line = lineText(state, token.map[0]).trim();
        if (cellCount(line) <= columns) continue;
        const cells = tableLineCells(line);
        if (cells.length > columns) token.meta = { hidden: line.slice(cells[columns - 1].end) };
      }
      return true;
    },
    { alt: ["paragraph", "reference"] },
  );
}

/** Whether the character at `pos` is escaped by an odd run of backslashes before it. */
function escaped(src: string, pos: number): boolean {
  let count = 0;
  for (let i = pos - 1; i >= 0 && src.charCodeAt(i) === 0x5c; i--) count++;
  return count % 2 === 1;
}

/**
 * `$...$` as an inline formula. Links are read before formulas: while a link's text is scanned the
 * rule sees nothing (it is only ever asked silently then), and a formula that would cut a link in
 * two (`- _$data_: see [$data ref](#data-ref)`) is no formula. An opening `$` must be followed by a
 * non-space; the closing one must not be escaped, not follow a space and not precede a digit.
 */
export function formulasGiveWayToLinks(md: MarkdownIt): void {
  const link = ruleOf<InlineRule>(md.inline.ruler, "link");
  const isSpace = md.utils.isSpace;
  const cutsLink = (state: StateInline, from: number, close: number) => {
    for (let p = state.src.indexOf("[", from); p >= 0 && p < close; p = state.src.indexOf("[", p + 1)) {
      if (escaped(state.src, p)) continue;
      const saved = state.pos;
      state.pos = p;
      const found = link(state, true);
      const end = state.pos;
      state.pos = saved;
      if (found && end > close) return true;
    }
    return false;
  };
  const notFormula = (state: StateInline, text: string) => {
    state.pending += text;
    state.pos += text.length;
    return true;
  };
  md.inline.ruler.at("math_inline_dollar", (state: StateInline, silent: boolean) => {
    const { src } = state;
    const start = state.pos;
    if (src.charCodeAt(start) !== 0x24 || silent) return false;
    if (isSpace(src.charCodeAt(start + 1))) return notFormula(state, "$");
    let close = start + 1;
    for (;;) {
      close = src.indexOf("$", close);
      if (close < 0 || close >= state.posMax) return notFormula(state, "$");
      if (!escaped(src, close)) break;
      close++;
    }
    if (close === start + 1) return notFormula(state, "$$");
    const after = src.charCodeAt(close + 1);
    if ((after >= 0x30 && after <= 0x39) || isSpace(src.charCodeAt(close - 1))) return notFormula(state, "$");
    if (cutsLink(state, start + 1, close)) return notFormula(state, "$");
    const token = state.push("math_inline", "math", 0);
    token.markup = "$";
    token.content = src.slice(start + 1, close);
    state.pos = close + 1;
    return true;
  });
}

/**
 * markdown-it consumes link reference definitions without a trace; the wrapped rule also emits
 * them as raw blocks so that definitions (used or not) survive a save.
 */
export function keepReferenceDefinitions(md: MarkdownIt): void {
  const original = ruleOf<BlockRule>(md.block.ruler, "reference");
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

const REFERENCE_SUFFIX = /\]\[((?:[^\]\\]|\\.)*)\]$/;

/**
 * Links and images written with a reference (`[text][label]`, `[label][]`, `[label]`) remember it
 * (`meta.reference`: the label, and the form's suffix after the text), so that a link in an edited
 * block can be written the way it was, and a block whose definitions are gone is written anew.
 */
export function rememberReferences(md: MarkdownIt): void {
  for (const [name, type, skip] of [["link", "link_open", 1], ["image", "image", 2]] as const) {
    const rule = ruleOf<InlineRule>(md.inline.ruler, name);
    md.inline.ruler.at(name, (state: StateInline, silent: boolean) => {
      const start = state.pos;
      const at = state.tokens.length;
      if (!rule(state, silent)) return false;
      // An inline link or image ends in ")": most of them are, and need nothing more.
      if (silent || state.src.charCodeAt(state.pos - 1) === 0x29) return true;
      const written = state.src.slice(start, state.pos);
      const full = REFERENCE_SUFFIX.exec(written);
      const label = full?.[1] || written.slice(skip, full ? full.index : -1);
      // Text waiting before the link is pushed ahead of it.
      const token = state.tokens.find((candidate, i) => i >= at && candidate.type === type)!;
      token.meta = { ...token.meta, reference: { label, suffix: full ? full[0].slice(1) : "" } };
      return true;
    });
  }
}

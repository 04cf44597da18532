// Markdown typed as the writer types it: block markers at the start of a block and closed inline
// delimiters become structure. prosemirror-inputrules keeps the rules out of code blocks and out of
// an input method's composition, and checks them again when the composition ends.
import { Fragment, type MarkType, type Node } from "prosemirror-model";
import { InputRule, inputRules, textblockTypeInputRule, wrappingInputRule } from "prosemirror-inputrules";
import { TextSelection, type EditorState, type Plugin, type Transaction } from "prosemirror-state";
import { documentSchema } from "./schema";

const { nodes, marks } = documentSchema;

const onlyText = (node: Node) => {
  let plain = true;
  node.forEach((child) => (plain &&= child.isText));
  return plain;
};

/** Three backticks turn the block into code; a block holding images or formulas stays, they would be lost. */
const codeBlockRule = new InputRule(/^```$/, (state, _match, start, end) => {
  const $start = state.doc.resolve(start);
  const index = $start.index(-1);
  if (!onlyText($start.parent) || !$start.node(-1).canReplaceWith(index, index + 1, nodes.code_block)) return null;
  return state.tr.delete(start, end).setBlockType(start, start, nodes.code_block, { language: "" });
});

/** A rule typed as a block's whole text takes the block's place; the writing goes on below it. */
const horizontalRuleRule = new InputRule(/^(?:---|\*\*\*|___)$/, (state, _match, start, end) => {
  const $start = state.doc.resolve(start);
  if (end !== $start.end()) return null;
  const parent = $start.node(-1);
  const index = $start.index(-1);
  const replacement = Fragment.from([nodes.horizontal_rule.create(), nodes.paragraph.create()]);
  if (!parent.canReplace(index, index + 1, replacement)) return null;
  const tr = state.tr.replaceWith($start.before(), $start.after(), replacement);
  return tr.setSelection(TextSelection.create(tr.doc, $start.before() + 2));
});

type Handler = (state: EditorState, match: RegExpMatchArray, start: number, end: number, text: string) => Transaction | null;

/**
 * A footnote definition is plain text tied to its references: typing a marker there must not turn
 * it into a heading or wrap it in a quote, which would part the text from its footnote.
 */
function outsideFootnotes(rule: InputRule): InputRule {
  const handler = (rule as unknown as { handler: Handler }).handler;
  return new InputRule((rule as unknown as { match: RegExp }).match, (state, match, start, end, text) =>
    state.doc.resolve(start).parent.type === nodes.footnote_def ? null : handler(state, match, start, end, text),
  );
}

export const blockRules: InputRule[] = [
  textblockTypeInputRule(/^(#{1,6})\s$/, nodes.heading, (match) => ({ level: match[1].length })),
  wrappingInputRule(/^\s*[-*]\s$/, nodes.bullet_list),
  wrappingInputRule(
    /^(\d+)\.\s$/,
    nodes.ordered_list,
    (match) => ({ order: Number(match[1]) }),
    (match, list) => list.childCount + list.attrs.order === Number(match[1]),
  ),
  wrappingInputRule(/^\s*>\s$/, nodes.blockquote),
  codeBlockRule,
  horizontalRuleRule,
].map(outsideFootnotes);

const escape = (text: string) => text.replace(/[*~`_]/g, (c) => `\\${c}`);

/**
 * A delimited run closed by its last delimiter character. The inner text neither begins nor ends
 * with a space or the delimiter's character and never holds the delimiter itself, so the nearest
 * opening delimiter is the one that pairs. `guard` lists what the opening delimiter may not follow.
 */
function markRule(delimiter: string, mark: MarkType, guard = ""): InputRule {
  const d = escape(delimiter);
  const c = escape(delimiter[0]);
  const edge = `[^\\s${c}]`;
  const body = delimiter.length > 1 ? `(?:(?!${d})[^])` : `[^${c}]`;
  const before = guard ? `(?<![${escape(guard)}\\w])` : "";
  const pattern = new RegExp(`${before}${d}(${edge}(?:${body}*${edge})?)${d}$`);
  return new InputRule(
    pattern,
    (state, match, start, end) => {
      // Where the mark may not stand (a footnote definition) the delimiters stay as typed.
      if (!state.doc.resolve(start).parent.type.allowsMarkType(mark)) return null;
      const innerFrom = start + delimiter.length;
      const innerTo = innerFrom + match[1].length;
      // The closing delimiter's last character is the one being typed and is not in the document.
      const tr = state.tr.delete(innerTo, end).delete(start, innerFrom);
      tr.addMark(start, start + match[1].length, mark.create());
      return tr.removeStoredMark(mark);
    },
    { inCodeMark: false },
  );
}

export const inlineRules: InputRule[] = [
  markRule("**", marks.strong),
  markRule("*", marks.em, "*_"),
  markRule("_", marks.em, "*_"),
  markRule("`", marks.code),
  markRule("~~", marks.strikethrough),
];

export function markdownInputRules(): Plugin {
  return inputRules({ rules: [...blockRules, ...inlineRules] });
}

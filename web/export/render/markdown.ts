// `md`: the markdown-it renderer behind every export. It reads the Markdown our writer produces:
// raw HTML allowed (the sanitiser decides what stays), formulas typeset by KaTeX, `[^id]` footnote
// references and the `<toc>` block of the contents node.
import MarkdownIt from "markdown-it";
import type StateInline from "markdown-it/lib/rules_inline/state_inline.mjs";
import type Token from "markdown-it/lib/token.mjs";
import { katex } from "@mdit/plugin-katex";

export const md: MarkdownIt = new MarkdownIt("default", {
  html: true,
  linkify: false,
  typographer: false,
});
md.enable(["strikethrough", "table"]);
md.use(katex, {
  throwOnError: false,
  // Chinese text inside a formula is common and harmless; KaTeX's warnings would flood the console.
  logger: () => "ignore",
});
md.inline.ruler.before("link", "footnote_ref", footnoteRef);
md.renderer.rules.footnote_ref = (tokens: Token[], idx: number) => {
  const id = md.utils.escapeHtml(tokens[idx].meta.id as string);
  return `<sup class="fn-ref"><a href="#fn-${id}" id="fnref-${id}">[${id}]</a></sup>`;
};

/** The element a contents node becomes; renderBody fills it once the headings have their ids. */
export const TOC_PLACEHOLDER_CLASS = "toc";
const TOC_SOURCE = /^\s*<toc>\s*<\/toc>\s*$/i;
const defaultHtmlBlock = md.renderer.rules.html_block!;
md.renderer.rules.html_block = (tokens, idx, options, env, self) =>
  TOC_SOURCE.test(tokens[idx].content)
    ? `<nav class="${TOC_PLACEHOLDER_CLASS}"></nav>\n`
    : defaultHtmlBlock(tokens, idx, options, env, self);

/** `[^id]` with a non-blank id, as the editor reads it. */
function footnoteRef(state: StateInline, silent: boolean): boolean {
  const start = state.pos;
  if (state.src.charCodeAt(start) !== 0x5b /* [ */ || state.src.charCodeAt(start + 1) !== 0x5e /* ^ */) return false;
  const end = state.src.indexOf("]", start + 2);
  if (end < 0 || end >= state.posMax) return false;
  const id = state.src.slice(start + 2, end).trim();
  if (!id) return false;
  if (!silent) state.push("footnote_ref", "", 0).meta = { id };
  state.pos = end + 1;
  return true;
}

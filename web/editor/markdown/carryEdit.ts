import type Token from "markdown-it/lib/token.mjs";
import { inlinePlainText, inlineTokens } from "../parse";

// A footnote definition holds plain text, but was read from Markdown that may say more (a link's
// target, emphasis). When the writer edits the text, the edit is carried into that Markdown, so
// that what the plain text cannot show is not lost with it.

/** Where in `markdown` each character of its plain text stands; null where that cannot be told. */
function textOffsets(markdown: string, tokens: Token[]): number[] | null {
  const offsets: number[] = [];
  let cursor = 0;
  const place = (text: string) => {
    const at = markdown.indexOf(text, cursor);
    if (at < 0) return false;
    for (let i = 0; i < text.length; i++) offsets.push(at + i);
    cursor = at + text.length;
    return true;
  };
  const walk = (list: Token[]): boolean =>
    list.every((token) => {
      switch (token.type) {
        case "text":
        case "text_special":
        case "code_inline":
        case "raw_inline":
          return place(token.content);
        case "math_inline":
          return place(`$${token.content}$`);
        case "footnote_ref":
          return place(`[^${token.meta.id}]`);
        case "softbreak":
        case "hardbreak": {
          const at = markdown.slice(cursor).search(/[ \t]*\n/);
          if (at < 0) return false;
          offsets.push(cursor + at);
          cursor = markdown.indexOf("\n", cursor + at) + 1;
          return true;
        }
        case "image":
          return walk(token.children ?? []);
        case "html_image":
          return token.meta.alt === "" || place(token.meta.alt);
        default:
          return true;
      }
    });
  return walk(tokens) ? offsets : null;
}

const plainTextOf = (markdown: string) => inlinePlainText(inlineTokens(markdown));

/**
 * `markdown`, whose plain text was `read`, with the change from `read` to `text` made in it; the
 * new characters are escaped by `escape`. Null when the change cannot be placed so that the result
 * reads as `text`.
 */
export function carryEdit(markdown: string, read: string, text: string, escape: (text: string) => string): string | null {
  const offsets = textOffsets(markdown, inlineTokens(markdown));
  if (!offsets || offsets.length !== read.length) return null;
  let start = 0;
  while (start < read.length && start < text.length && read[start] === text[start]) start++;
  let end = 0;
  while (end < read.length - start && end < text.length - start && read[read.length - 1 - end] === text[text.length - 1 - end]) end++;
  const from = start < read.length ? offsets[start] : start > 0 ? offsets[start - 1] + 1 : 0;
  const to = read.length - end > start ? offsets[read.length - end - 1] + 1 : from;
  const carried = markdown.slice(0, from) + escape(text.slice(start, text.length - end)) + markdown.slice(to);
  return plainTextOf(carried) === text ? carried : null;
}

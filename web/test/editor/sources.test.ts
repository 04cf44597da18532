import { expect, test } from "vitest";
import MarkdownIt from "markdown-it";
import type Token from "markdown-it/lib/token.mjs";
import { tex } from "@mdit/plugin-tex";
import { parseMarkdown, serializeMarkdown } from "../../editor";
import { normalised, rewritten, seeded, withoutKeptOpen } from "./helpers";

// Seeded Markdown texts composed from the pieces writers actually type: opening such a file and
// saving it must keep everything the text says, and a second save must not change it again.

type Gen = ReturnType<typeof seeded>;

const INLINE = [
  "中文", "写作", "，", "。", "、", "：", "“引号”", "（括号）", "《书名》", "word", "don't", "e-mail", "a_b_c", "42",
  "**粗体**", "*斜体*", "_斜体_", "__粗__", "~~删除~~", "`code`", "`` a`b ``", "` `|` `",
  "**注意：**这里", "中文**“引”**后", "，*强调*。", "（**粗**）", "~~（删）~~文", "`代码`，", "***粗斜*粗**", "**a**b",
  "中文*强调*中文", "<b>粗</b>", "<del>删</del>", "&#32;", "&nbsp;", "**`代码`**", "*~~删~~*",
  "[链接](https://a.cn/p \"标题\")", "[空格](<a b.md>)", "[括号](/x(1))", "[转义](a\\)b)", "[尖](<a<b>.md>)",
  "[引](/q \"说\\\"明\\\"\")", "[单](/y 'single')", "[括](/p (paren title))", "![t](<a (1).png> \"t\")",
  "![图](a.png \"t\")", "![](<my pic.png>)", "![a](a%20b.png)", "![图](图/猫.png 'q')", "[![图](i.png)](https://b.cn)",
  "<https://a.cn/x>", "<u>下划线</u>", '<span style="color: #C94040">红</span>', "H<sub>2</sub>O", "<kbd>K</kbd>", "<br>",
  "\\*", "\\_", "\\`", "\\$", "\\[", "\\]", "\\\\", "\\#", "\\|", "&amp;", "&copy;", "&lt;b&gt;",
  "$x^2$", "$a+b$", "$5", "$a$5", "$$",
  // A footnote reference right before a bracket or parenthesis is a link's text to markdown-it alone.
  "[^1] ", "[^注] ", "[^ 2 ] ",
  "*", "_", "#", "!", "<", ">", "~", "1.", "+", "http://x.cn", "[文][ref]", "[ref]", "[缺][none]",
];

/** A few inline pieces on one line. */
const oneLine = (g: Gen) => {
  let text = "";
  for (let n = 1 + g.int(5); n > 0; n--) text += g.pick(INLINE) + g.pick(["", "", " "]);
  return text.trim() || "文";
};

/** Inline text, sometimes over two lines joined by a hard or a soft break, or ending in a backslash. */
const inline = (g: Gen) => {
  const first = oneLine(g);
  const roll = g.next();
  if (roll < 0.1) return `${first}\\\n${oneLine(g)}`;
  if (roll < 0.18) return `${first}  \n${oneLine(g)}`;
  if (roll < 0.26) return `${first}\n${oneLine(g)}`;
  if (roll < 0.3) return `${first}\\`;
  return first;
};

const cell = (g: Gen) => g.pick(["", "文", "a \\| b", "`x\\|y`", "**粗**", "$x$", "[l](/u)", "中文，", "![](c.png)", "<br>"]);

// Blocks whose lines are given; `i` is a fresh piece of inline text.
const BLOCKS: ((g: Gen, i: () => string) => string)[] = [
  (_g, i) => i(),
  (_g, i) => i(),
  (g, i) => `${"#".repeat(1 + g.int(6))} ${i()}${g.pick(["", " #", " ##", "#"])}`,
  (g, i) => `${i().split("\n")[0]}\n${g.pick(["=", "---"])}`,
  (g) => g.pick(["---", "***", "___", "- - -"]),
  (_g, i) => `> ${i()}\n> - ${i()}\n> - ${i()}`,
  (_g, i) => `> ${i()}\n>\n> \`\`\`js\n> let a = \`x\`;\n> \`\`\``,
  (_g, i) => `> ${i()}\n>\n> 1. ${i()}\n>    > ${i()}`,
  (_g, i) => `- ${i()}\n  - ${i()}\n    1. ${i()}\n- ${i()}`,
  (g, i) => `${3 + g.int(8)}. ${i()}\n9. ${i()}`,
  (g, i) => `${g.int(3)}) ${i()}\n\n   ${i()}`,
  (_g, i) => `* ${i()}\n+ ${i()}`,
  (_g, i) => `- [ ] ${i()}\n- [x] ${i()}\n- [X] ${i()}`,
  (_g, i) => `- [ ] ${i()}\n  - [x] ${i()}`,
  (_g, i) => `- [ ] ${i()}\n- ${i()}`,
  (_g, i) => `1. [ ] ${i()}`,
  (_g, i) => `-\n  ${i()}\n- ${i()}`,
  (g, i) => `${g.pick(["- * *", "* - -", "- *", "1. - *"])}\n${g.pick(["", "- "])}${i()}`,
  (g) => g.pick(["```js\nlet a = `x`;\n```", "~~~\n```\ninner\n```\n~~~", "````md\n```\n````", "~~~ python\ncode ~~~\n~~~", "```\n\n  two\n\n```"]),
  () => "    indented code\n    \tmore",
  (g, i) => `| a | ${cell(g)} | c |\n|:-|-:|:-:|\n| ${cell(g)} | ${cell(g)} | ${i().split("\n")[0].replace(/\|/g, "\\|")} |\n| ${cell(g)} | | ${cell(g)} |`,
  (g) => `| ${cell(g)} |\n| --- |\n| ${cell(g)} |`,
  // A backslash that ends a definition's text escapes the closing tag or breaks the line.
  (g, i) => `<fn-def data-id="${g.pick(["1", "注", "2"])}">\n${i().split("\n")[0].replace(/\\+$/, "")}\n</fn-def>`,
  (_g, i) => `<fn-def data-id="1">${i().split("\n")[0].replace(/\\+$/, "")}</fn-def>`,
  (g) => g.pick(["$$\nE=mc^2\n$$", "$$x = y$$", "$$\n\\int_0^1 x\\,dx\n$$", "$$\na\n\n"]),
  (g) => g.pick(['<div class="n">\n  提示框。\n</div>', "<!-- 注释 -->", '<p align="center"><img src="a.png"></p>']),
  (g) => g.pick(['<img src="b.png" alt="图" title="t" style="max-width:50%">', "<toc></toc>", "<toc>\n</toc>"]),
  (_g, i) => `<details>\n<summary>展开</summary>\n\n${i()}\n\n</details>`,
  (g) => g.pick(['[ref]: https://a.cn/x "标题"', "[ref]: <a b.md>", "[ref]: /u\n[other]: /v"]),
];

function document(g: Gen): string {
  const i = () => inline(g);
  const blocks: string[] = [];
  if (g.next() < 0.15) blocks.push(g.pick(["---\ntitle: 标题\ntags: [a, b]\n---", "---\ndate: 2024-01-01\n..."]));
  for (let n = 1 + g.int(5); n > 0; n--) blocks.push(g.pick(BLOCKS)(g, i));
  // Blocks follow each other with or without a blank line, except that rows after a table would
  // join it, as cells beyond its header that markdown-it alone drops.
  let text = blocks[0];
  for (let k = 1; k < blocks.length; k++) text += (blocks[k - 1].startsWith("|") ? "\n\n" : g.pick(["\n\n", "\n\n", "\n"])) + blocks[k];
  return text;
}

// markdown-it's own reading, without the page's rules: the reference for what a text says.
const plain = new MarkdownIt("default", { html: true });
plain.use(tex, { render: () => "" });
const FOOTNOTE_DEF = /^\s*<fn-def\s+data-id\s*=\s*"[^"]*"\s*>([\s\S]*)<\/fn-def>\s*$/i;
const NEXT_FOOTNOTE_DEF = /\s*<fn-def\s+data-id\s*=\s*"[^"]*"\s*>([\s\S]*?)<\/fn-def>\s*/giy;
const IMG_ATTRS = /\s(src|alt|title)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>/]+))/gi;

function htmlText(html: string): string {
  let out = "";
  for (const tag of html.match(/<img\b[^>]*>/gi) ?? []) for (const a of tag.matchAll(IMG_ATTRS)) out += a[2] ?? a[3] ?? a[4];
  return out + plain.utils.unescapeAll(html.replace(/<[^>]*>/g, ""));
}

/** The text of an image description: CommonMark keeps only the text of what it holds. */
function altText(tokens: Token[]): string {
  return tokens.map((token) => (token.type === "image" ? altText(token.children ?? []) : token.type === "text" || token.type === "code_inline" ? token.content : "")).join("");
}

function tokenText(tokens: Token[], env: object): string {
  let out = "";
  let link = "";
  let previous: Token | undefined;
  for (const token of tokens) {
    if (previous?.type === "link_close" && token.type === "text" && token.content === "") continue;
    switch (token.type) {
      case "text":
      case "code_inline":
      case "code_block":
        out += token.content;
        break;
      case "fence":
        out += token.info + token.content;
        break;
      case "math_inline":
      case "math_block":
        // A formula of nothing but blanks shows nothing and is not written.
        if (/\S/.test(token.content)) out += `$${withoutKeptOpen(token.content)}$`;
        break;
      case "html_block": {
        // A footnote definition's text is read as inline Markdown; definitions one after another
        // without a blank line are one HTML block.
        const definitions = [...token.content.matchAll(NEXT_FOOTNOTE_DEF)];
        const whole = definitions.map((d) => d[0]).join("") === token.content;
        const texts = whole ? definitions.map((d) => d[1]) : [FOOTNOTE_DEF.exec(token.content)?.[1]];
        if (texts[0] === undefined) out += htmlText(token.content);
        else for (const text of texts) out += tokenText(plain.parseInline(text!.trim(), env), env);
        break;
      }
      case "html_inline":
        out += htmlText(token.content);
        break;
      case "image":
        out += (token.attrGet("src") ?? "") + altText(token.children ?? []) + (token.attrGet("title") ?? "");
        break;
      case "link_open": {
        // Two links to one target side by side are one link in the document.
        const target = (token.attrGet("href") ?? "") + (token.attrGet("title") ?? "");
        if (!(previous?.type === "link_close" && previous.meta === target)) out += target;
        link = target;
        break;
      }
      case "link_close":
        token.meta = link;
        break;
      case "inline":
        out += tokenText(token.children ?? [], env);
        break;
    }
    previous = token;
  }
  return out;
}

// Blanks and the emphasis delimiters are left out: a line break inside a paragraph reads as a
// space, and delimiter runs that cannot open read as literal characters on either side.
// A task check written with a capital X is written back with a small one.
// Front matter is taken as it is; markdown-it alone would read it as Markdown.
const FRONT_MATTER = /^---\n[\w"'][^:\n]*:[\s\S]*?\n(?:---|\.\.\.)(?:\n|$)/;
function meaning(markdown: string): string {
  const env = {};
  const body = plain.parse(markdown.replace(FRONT_MATTER, ""), env);
  return ((FRONT_MATTER.exec(markdown)?.[0] ?? "") + tokenText(body, env))
    .replace(/[\s*_~]+/g, "")
    .replace(/\[X\]/g, "[x]");
}

test("composed Markdown texts are saved unchanged, and keep their meaning when every block is rewritten", () => {
  for (let seed = 1; seed <= 300; seed++) {
    const source = document(seeded(seed));
    const read = parseMarkdown(source);
    expect(serializeMarkdown(read), `seed ${seed}`).toBe(source);
    const written = serializeMarkdown(rewritten(read));
    const reread = parseMarkdown(written);
    const context = `seed ${seed}:\n${source}\n---- written ----\n${written}`;
    expect(meaning(written), context).toBe(meaning(source));
    expect(normalised(reread), context).toEqual(normalised(read));
    expect(serializeMarkdown(rewritten(reread)), context).toBe(written);
  }
}, 60_000);

import { describe, expect, test } from "vitest";
import type { Node } from "prosemirror-model";
import { parseMarkdown, serializeMarkdown } from "../../editor";
import {
  br, code, contentJSON, def, doc, h, img, li, marked, math, mathBlock, ol, p, ref, rewritten, seeded, table, task, tasks, td, th, tr, ul,
} from "./helpers";
import { documentSchema } from "../../editor";
import { markdownTokenizer } from "../../editor/parse";
import MarkdownIt from "markdown-it";

const raw = (text: string) => documentSchema.nodes.raw_block.create({ text });
const rawInline = (text: string) => documentSchema.nodes.raw_inline.create({ text });
const toc = () => documentSchema.nodes.toc.create();

function expectSameDoc(actual: Node, expected: Node) {
  expect(contentJSON(actual)).toEqual(contentJSON(expected));
}

/** The canonical form of a text: read, then written as if every block had been edited. */
const canonical = (markdown: string) => serializeMarkdown(rewritten(parseMarkdown(markdown)));

// Each form is written exactly so, and reads back to the same document.
const exactForms: [string, Node, string][] = [
  ["empty document", doc(p()), ""],
  ["heading and paragraph", doc(h(2, "标题"), p("正文")), "## 标题\n\n正文"],
  ["blockquote and rule", doc(nodesQuote(p("引用")), documentSchema.nodes.horizontal_rule.create()), "> 引用\n\n---"],
  ["task list", doc(tasks(task(false, p("a")), task(true, p("b")))), "- [ ] a\n\n- [x] b"],
  ["bullet list with continuation", doc(ul(li(p("a"), p("b")), li(p("c")))), "* a\n\n  b\n\n* c"],
  ["ordered list numbers right-aligned", doc(ol(9, li(p("a")), li(p("b")))), " 9. a\n\n10. b"],
  ["fence longer than the code's backtick runs", doc(code("js", "x`````y")), "``````js\nx`````y\n``````"],
  ["fence at least three", doc(code("", "a`b")), "```\na`b\n```"],
  [
    "image with width and title",
    doc(p(img({ src: "SRC", title: "t", width: "50%" }))),
    '<img src="SRC" title="t" style="max-width:50%" />',
  ],
  ["image with title", doc(p(img({ src: "a.png", title: "t" }))), '![](a.png "t")'],
  ["image source with parentheses", doc(p(img({ src: "a(1).png" }))), "![](a\\(1\\).png)"],
  [
    "table alignment",
    doc(table(tr(th("center", p("a")), th("right", p("b")), th(null, p("c"))), tr(td("center", p("1")), td("right", p("2")), td(null, p("3"))))),
    "| a | b | c |\n| :---: | ---: | --- |\n| 1 | 2 | 3 |",
  ],
  ["footnote", doc(p("a", ref("1")), def("1", "注释")), 'a[^1]\n\n<fn-def data-id="1">\n注释\n</fn-def>'],
  ["formulas", doc(p("设 ", math("x^2"), " 为"), mathBlock("E=mc^2")), "设 $x^2$ 为\n\n$$\nE=mc^2\n$$"],
  ["table of contents", doc(toc(), p("a")), "<toc>\n</toc>\n\na"],
  ["hard break", doc(p("a", br(), "b")), "a\\\nb"],
  [
    "marks",
    doc(
      p(
        marked("a", "em"), " ", marked("b", "strong"), " ", marked("c", "strikethrough"), " ", marked("d", "underline"), " ",
        marked("e", ["textColor", { color: "#C94040" }]), " ", marked("a`b", "code"),
      ),
    ),
    '*a* **b** ~~c~~ <u>d</u> <span style="color: #C94040">e</span> `` a`b ``',
  ],
  ["link with title", doc(p(marked("t", ["link", { href: "http://x.cn/a", title: "ti" }]))), '[t](http://x.cn/a "ti")'],
  ["autolink", doc(p(marked("https://a.cn", ["link", { href: "https://a.cn" }]))), "<https://a.cn>"],
  ["escapes at block start", doc(p("# 不是标题"), p("+ 不是列表")), "\\# 不是标题\n\n\\+ 不是列表"],
  // Kept although the model has no structure for them.
  ["front matter", doc(raw("---\ntitle: 标题\ntags: [a, b]\n---"), p("正文")), "---\ntitle: 标题\ntags: [a, b]\n---\n\n正文"],
  ["other HTML block", doc(raw('<div align="center">\n  <b>hi</b>\n</div>'), p("正文")), '<div align="center">\n  <b>hi</b>\n</div>\n\n正文'],
  ["other inline HTML", doc(p("H", rawInline("<sub>"), "2", rawInline("</sub>"), "O")), "H<sub>2</sub>O"],
  ["image alt text", doc(p(img({ src: "cat.png", alt: "一只猫" }))), "![一只猫](cat.png)"],
  ["alt on the HTML form", doc(p(img({ src: "c.png", alt: "猫", width: "25%" }))), '<img src="c.png" alt="猫" style="max-width:25%" />'],
  ["dollar amounts stay text", doc(p("价格 $5 到 $10")), "价格 \\$5 到 \\$10"],
  // Sound forms where the plain one would not read back.
  ["bold ending in Chinese punctuation", doc(p(marked("注意：", "strong"), "这里")), "<strong>注意：</strong>这里"],
  ["emphasis starting with a quote mark", doc(p("中文", marked("“引用”", "em"), "后")), "中文<em>“引用”</em>后"],
  ["bold that flanks keeps its stars", doc(p(marked("注意", "strong"), "：这里")), "**注意**：这里"],
  ["heading ending in a hash", doc(h(1, "C #")), "# C \\#"],
  ["hard break in a heading", doc(h(1, "a", br(), "b")), "# a<br>b"],
  ["hard break and pipe in a table cell", doc(table(tr(th(null, p("a|b", br(), "c"))))), "| a\\|b<br>c |\n| --- |"],
  ["number and parenthesis at block start", doc(p("1) 不是列表")), "1\\) 不是列表"],
  ["text after a hard break that would start a list", doc(p("a", br(), "- b")), "a\\\n\\- b"],
  ["leading spaces", doc(p("    缩进")), "&#32;   缩进"],
  ["ideographic indent", doc(p("　　首行缩进。"), p("　　第二段。")), "　　首行缩进。\n\n　　第二段。"],
  ["tag-like text", doc(p("a <b> c &amp; d")), "a \\<b> c \\&amp; d"],
  ["two bullet lists in a row", doc(ul(li(p("a"))), ul(li(p("b")))), "* a\n\n\n- b"],
  ["two task lists in a row", doc(tasks(task(false, p("a"))), tasks(task(true, p("b")))), "- [ ] a\n\n\n* [x] b"],
  ["formula before a digit", doc(p(math("x"), "2 个")), "$x$&#50; 个"],
  ["empty footnote definition", doc(p(ref("1")), def("1")), '[^1]\n\n<fn-def data-id="1">\n</fn-def>'],
  ["footnote text with markup characters", doc(p(ref("1")), def("1", "a*b* $5 <i>")), '[^1]\n\n<fn-def data-id="1">\na\\*b\\* \\$5 \\<i>\n</fn-def>'],
  ["empty task item", doc(tasks(task(false, p()), task(true, p("b")))), "- [ ] \n\n- [x] b"],
  ["empty display formula", doc(mathBlock(""), p("后文")), "$$\n\n$$\n\n后文"],
  // Forms that would otherwise read back as something else.
  ["blanks in code inside strong stay code", doc(p(marked(" ", "strong", "code"), marked("|", "strong"), marked(" ", "strong", "code"))), "**` `|` `**"],
  ["strong around code right after a word", doc(p("删除", marked("代码", "strong", "code"))), "删除<strong>`代码`</strong>"],
  ["marks opening together right after strong", doc(p(marked("粗", "strong"), marked("删", "em", "strikethrough"), "，")), "**粗**<s><em>删</em></s>，"],
  ["a lone plus", doc(p("+")), "\\+"],
  ["a lone number and dot", doc(p("1.")), "1\\."],
  // Delimiter characters stay as they are where they read back as text.
  ["underscores side by side", doc(p("粗__e")), "粗__e"],
  ["bold-like text next to Chinese punctuation", doc(p("这是**“引号”**后")), "这是**“引号”**后"],
  ["a lone star", doc(p("2 * 3")), "2 * 3"],
  ["stars that would pair are escaped", doc(p("a*b*c")), "a\\*b\\*c"],
  ["a task list after two bullet lists", doc(ul(li(p("a"))), ul(li(p("b"))), tasks(task(false, p("c")))), "* a\n\n\n- b\n\n* [ ] c"],
  ["inline formula ending in a backslash", doc(p(math("a\\\n"), " b")), "$a\\\n$ b"],
];

function nodesQuote(...c: Node[]) {
  return documentSchema.nodes.blockquote.create(null, c);
}

describe("exact forms", () => {
  test.each(exactForms)("%s", (_name, document, markdown) => {
    expect(serializeMarkdown(document)).toBe(markdown);
    expectSameDoc(parseMarkdown(markdown), document);
  });
});

describe("writing", () => {
  test.each([
    ["hard breaks at the end of a block are written as tags", doc(p("a", br(), "b", br(), br())), "a\\\nb<br><br>"],
    ["spaces move outside marks", doc(p("x", marked(" a ", "strong"), "y")), "x **a** y"],
    ["a document holding an empty paragraph", doc(p()), ""],
  ])("%s", (_name, document, markdown) => {
    expect(serializeMarkdown(document)).toBe(markdown);
  });
});

describe("reading", () => {
  test("an empty text is one empty paragraph", () => {
    expectSameDoc(parseMarkdown(""), doc(p()));
  });

  test.each([
    ["a list with an unmarked item stays a bullet list", "- [ ] a\n- b", "- \\[ \\] a\n- b"],
    ["ordered lists never become task lists", "1. [ ] a", "1. \\[ \\] a"],
    ["an unmarked nested item keeps the outer list a bullet list", "- [ ] a\n  - b", "- \\[ \\] a\n  - b"],
    ["cells beyond the header stay after the row's own, unseen", "| a | b |\n|---|:-:|\n| 1 | 2 | 3 \\| x | 4 |\n| 5 |", "| a | b |\n| --- | :---: |\n| 1 | 2 | 3 \\| x | 4 |\n| 5 |  |"],
    ["left alignment is kept", "| a |\n|:--|\n| 1 |", "| a |\n| :--- |\n| 1 |"],
    ["a line break inside a paragraph is a space", "中文\n写作", "中文 写作"],
    ["indented code becomes a fence", "    x = 1", "```\nx = 1\n```"],
    ["setext heading", "标题\n===", "# 标题"],
    ["definition and contents on one line", '<fn-def data-id="a">注</fn-def>\n\n<toc></toc>', '<fn-def data-id="a">\n注\n</fn-def>\n\n<toc>\n</toc>'],
    ["footnote reference id is trimmed", "a[^ x ]", "a[^x]"],
    ["HTML marks", "<b>粗</b><i>斜</i><del>删</del><u>下</u>", "**粗***斜*~~删~~<u>下</u>"],
    ["a stray closing tag is kept", "a</u>b</span>", "a</u>b</span>"],
    ["a plain span inside a coloured one keeps the colour", '<span style="color: red">红<span class="k">k</span>后</span>', '<span style="color: red">红<span class="k">k</span>后</span>'],
    ["an image block with more around it is kept whole", '<p align="center"><img src="a.png"></p>', '<p align="center"><img src="a.png"></p>'],
    ["a bare image tag is an image, kept as written", '<img src="a.png" title="t">', '<img src="a.png" title="t">'],
    ["an empty dollar pair stays text", "a $$ 元", "a \\$\\$ 元"],
    ["a formula may not start with a space", "$ x$", "\\$ x\\$"],
    ["escaped dollars never form a formula", "\\$5 和 \\$6", "\\$5 和 \\$6"],
    ["link reference definitions are kept, and the links through them", '[官网]: https://example.com "标题"\n\n见[官网]和[它][官网]。', '[官网]: https://example.com "标题"\n\n见[官网]和[它][官网]。'],
    ["unused definitions are kept", "[x]: /a\n\n正文", "[x]: /a\n\n正文"],
    ["Chinese paths stay readable", "![](图片/猫.png)", "![](图片/猫.png)"],
    ["Chinese link targets stay readable", "[维基](https://zh.wikipedia.org/wiki/中文)", "[维基](https://zh.wikipedia.org/wiki/中文)"],
    ["a rule at the start is no front matter", "---\n\n正文\n\n---", "---\n\n正文\n\n---"],
    ["HTML comments are kept", "<!-- 草稿\n\n备注 -->\n\n正文", "<!-- 草稿\n\n备注 -->\n\n正文"],
    ["a footnote definition keeps its links and marks", '<fn-def data-id="1">见 [官网](https://a.cn) 与 **粗**</fn-def>', '<fn-def data-id="1">\n见 [官网](https://a.cn) 与 **粗**\n</fn-def>'],
    ["definitions one after another stay apart", '<fn-def data-id="1">甲</fn-def>\n<fn-def data-id="2">乙</fn-def>', '<fn-def data-id="1">\n甲\n</fn-def>\n\n<fn-def data-id="2">\n乙\n</fn-def>'],
    ["a blank between two links to one target stays outside them", "<b>[a](/u) [b](/u)</b>", "**[a](/u) [b](/u)**"],
    ["nested items opening on one line make no rule", "- * *\n- b", "- * - \n\n- b"],
    ["strong reaching over a line break after emphasis", "***a*\\\nb**", "***a*\\\nb**"],
    ["emphasis inside strong inside a word", "中文***粗斜*粗**中文", "中文<strong><em>粗斜</em>粗</strong>中文"],
    ["a blank between emphasised words inside strong gets no emphasis", "<b>*斜体* *粗斜*粗</b>", "***斜体* <em>粗斜</em>粗**"],
    ["strong closes before a line break that only blanks follow", "**中文 <br> `x`**", "**中文** \\\n&#32;**`x`**"],
  ])("%s", (_name, markdown, written) => {
    const once = canonical(markdown);
    expect(once).toBe(written);
    expect(canonical(once)).toBe(once);
  });

  test("task markers are removed and the check read", () => {
    expectSameDoc(parseMarkdown("- [X] 完成\n- [ ] 未完成"), doc(tasks(task(true, p("完成")), task(false, p("未完成")))));
  });

  test("an empty inline formula does not swallow what follows", () => {
    const written = serializeMarkdown(doc(p("a", math(""), "b"), p("下一段"), h(2, "标题")));
    expectSameDoc(parseMarkdown(written), doc(p("ab"), p("下一段"), h(2, "标题")));
  });

  test("a display formula with a line ending in $$ does not swallow what follows", () => {
    const written = serializeMarkdown(doc(mathBlock("a$$\nb"), p("后文")));
    expect(written).toBe("$$\na$$ %\nb\n$$\n\n后文");
    expectSameDoc(parseMarkdown(written), doc(mathBlock("a$$ %\nb"), p("后文")));
  });

  test("image width and title read from the HTML form", () => {
    const image = parseMarkdown('<img src="SRC" title="t" style="max-width:50%" />').firstChild!.firstChild!;
    expect(image.attrs).toMatchObject({ src: "SRC", title: "t", width: "50%" });
  });

  test("a source with spaces is enclosed in angle brackets", () => {
    const written = serializeMarkdown(doc(p(img({ src: "my pic.png" }))));
    expect(written).toBe("![](<my pic.png>)");
    expect(parseMarkdown(written).firstChild!.firstChild!.type.name).toBe("image");
  });

  test("a link target with spaces still reads back as a link", () => {
    const written = serializeMarkdown(doc(p(marked("文", ["link", { href: "my notes.md" }]))));
    const text = parseMarkdown(written).firstChild!.firstChild!;
    expect(text.marks.map((m) => m.type.name)).toEqual(["link"]);
  });

  test("spanned table cells keep every column", () => {
    const wide = documentSchema.nodes.table_header.create({ colspan: 2 }, [p("合并")]);
    const written = serializeMarkdown(doc(table(tr(wide), tr(td(null, p("1")), td(null, p("2")))), p()));
    expect(written).toBe("| 合并 |  |\n| --- | --- |\n| 1 | 2 |");
  });

  test("several blocks in a table cell are all written", () => {
    const written = serializeMarkdown(doc(table(tr(th(null, p("一"), p("二"))))));
    expect(written).toBe("| 一<br>二 |\n| --- |");
  });

  // The reader skips markdown-it's normalisation of targets it gives back unchanged; random targets
  // near the edges of that (schemes, users, ports, odd hosts, escapes, non-ASCII) read as markdown-it reads them.
  test("link targets are normalised as markdown-it normalises them", () => {
    const schemes = ["", "", "http://", "https://", "HTTP://", "//", "mailto:", "javascript:", "ftp://"];
    const users = ["", "", "", "u@", "u:p@", "@"];
    const labels = ["a", "x-y", "Z9", "中", "a".repeat(63), "b".repeat(64), "", "a!b", "a_b", "a%2Fb"];
    const ports = ["", "", "", ":80", ":", ":8080:1", ":x"];
    const rest = ["/", "?", "#", "a", "%2F", "%", "%zz", "(", ")", "'", "!", "=", "&", ",", ";", "+", "*", "$", "@", ":", " ", "é", "[", "]", "\\", "|", "`", "~", "_"];
    const g = seeded(7);
    const original = new MarkdownIt();
    for (let i = 0; i < 20000; i++) {
      let url = g.pick(schemes) + g.pick(users);
      for (let n = 1 + g.int(3); n > 0; n--) url += (n > 1 ? "." : "") + g.pick(labels);
      url += g.pick(ports);
      for (let n = g.int(5); n > 0; n--) url += g.pick(rest);
      if (g.next() < 0.02) url = url.repeat(5);
      expect(markdownTokenizer.normalizeLink(url), url).toBe(original.normalizeLink(url));
    }
  });
});

import { describe, expect, test } from "vitest";
import type { Node } from "prosemirror-model";
import { parseMarkdown, serializeMarkdown } from "../../editor";
import { contentJSON, rewritten } from "./helpers";

// Texts found in real files that a save used to lose or change. Each is saved unchanged while
// nobody edits it; when its block is edited, the block is written in a form that reads back to
// the same document and stays that way.

const canonical = (markdown: string) => serializeMarkdown(rewritten(parseMarkdown(markdown)));

const faults: [string, string, string][] = [
  ["byte order mark", "\uFEFF# 标题", "\uFEFF# 标题"],
  ["front matter with a blank line", "---\ntitle: 青帆\n\ntags: [a]\n---", "---\ntitle: 青帆\n\ntags: [a]\n---"],
  ["front matter with a comment line", "---\n# 注释\ntitle: 青帆\n---\n\n正文", "---\n# 注释\ntitle: 青帆\n---\n\n正文"],
  ["footnote definition after a label", "Text[^note].\n\n[^note]: This is the note text.", "Text[^note].\n\n[^note]: This is the note text."],
  ["footnote definition with a number", "正文[^1]\n\n[^1]: 脚注内容。", "正文[^1]\n\n[^1]: 脚注内容。"],
  ["dollars in a link's text and target", "[$http service](https://x.org/$http) in A", "[\\$http service](https://x.org/$http) in A"],
  ["dollars in emphasis before a link", "- _$data_: see [$data ref](#data-ref)", "- *\\$data*: see [\\$data ref](#data-ref)"],
  ["alt text with a dollar", "![价格$5](x.png)", "![价格\\$5](x.png)"],
  ["alt text with a star", "![a * b](x.png)", "![a \\* b](x.png)"],
  ["alt text with brackets", "![图 [1]](x.png)", "![图 \\[1\\]](x.png)"],
  ["alt text with an underscore", "![_private](x.png)", "![\\_private](x.png)"],
  ["tilde fence whose info holds backticks", "~~~ aa ``` ~~~\nfoo\n~~~", "~~~aa ``` ~~~\nfoo\n~~~"],
  ["autolink with backslashes", "<https://example.com/\\[\\>", "<https://example.com/\\[\\>"],
  ["autolink with an escaped star", "<https://example.com?find=\\*>", "<https://example.com?find=\\*>"],
  ["image tag sized by style", '<img src="图片.png" alt="示意图" style="zoom:50%;" />', '<img src="图片.png" alt="示意图" style="zoom:50%;" />'],
  ["image tag with width, height and align", '<p>见 <img src="a.png" width="300" height="200" align="right"> 图</p>', '<p>见 <img src="a.png" width="300" height="200" align="right"> 图</p>'],
  ["inline image tag with width", '见 <img src="a.png" width="300"> 图', '见 <img src="a.png" width="300"> 图'],
  ["emphasis inside emphasis", "*a *b* c*", "*a b c*"],
  ["Chinese emphasis inside emphasis", "*这是 *重点* 内容*", "*这是 重点 内容*"],
  ["empty link used as an anchor", "[](#anchor)", "[](#anchor)"],
  ["paragraph of line break tags", "<br><br>", "<br><br>"],
  ["line break tags ending a paragraph", "See details.\n<br/><br/>", "See details. <br><br>"],
  ["ordered list starting at zero", "0. ok", "0. ok"],
  ["line feed entities in a paragraph", "foo&#10;&#10;bar", "foo&#10;&#10;bar"],
  ["rule in an item after another list", "- a\n* ---", "- a\n\n\n* ---"],
  ["line feed entities in a quote", "> foo&#10;&#10;bar", "> foo&#10;&#10;bar"],
  ["bold-like quotes in Chinese", "这是**“引号”**后", "这是**“引号”**后"],
  ["bold-like text ending in a colon", "**注意：**这里", "**注意：**这里"],
  ["bold-like book title", "**《红楼梦》**第", "**《红楼梦》**第"],
  ["left alignment", "| a | b |\n|:--|---|\n| 1 | 2 |", "| a | b |\n| :--- | --- |\n| 1 | 2 |"],
  ["image tag with a script address", '<img src="javascript:x">', '<img src="javascript:x">'],
  ["row with more cells than the header", "| a | b |\n|---|---|\n| 1 | 2 | 3 |", "| a | b |\n| --- | --- |\n| 1 | 2 | 3 |"],
];

describe("texts that used to change", () => {
  test.each(faults)("%s", (_name, source, edited) => {
    const read = parseMarkdown(source);
    expect(serializeMarkdown(read)).toBe(source);
    expect(canonical(source)).toBe(edited);
    expect(canonical(edited)).toBe(edited);
    expect(contentJSON(parseMarkdown(edited))).toEqual(contentJSON(read));
  });
});

/** The names of the marks on the text `text` in a document. */
function marksOn(doc: Node, text: string): string[] {
  let found: string[] | null = null;
  doc.descendants((node) => {
    if (node.isText && node.text === text) found = node.marks.map((mark) => mark.type.name);
    return found === null;
  });
  if (found === null) throw new Error(`no text node "${text}"`);
  return found;
}

describe("what the texts are read as", () => {
  test("a byte order mark is no text: the heading stays a heading", () => {
    const doc = parseMarkdown("\uFEFF# 标题");
    expect(doc.firstChild!.type.name).toBe("heading");
    expect(doc.firstChild!.textContent).toBe("标题");
  });

  test.each([
    ["---\ntitle: 青帆\n\ntags: [a]\n---\n\n正文", "raw_block"],
    ["---\n# 注释\ntitle: 青帆\n---", "raw_block"],
    ["---\n\n正文\n\n---", "horizontal_rule"],
    ["---\n# 标题\n---", "horizontal_rule"],
  ])("%j starts with a %s", (source, type) => {
    expect(parseMarkdown(source).firstChild!.type.name).toBe(type);
  });

  test("a `[^id]: text` definition is the reference's footnote", () => {
    const doc = parseMarkdown("Text[^note].\n\n[^note]: This is the note text.\n    Second line.\n\nAfter.");
    expect(doc.child(1).type.name).toBe("footnote_def");
    expect(doc.child(1).attrs).toMatchObject({ id: "note", syntax: "label" });
    expect(doc.child(1).textContent).toBe("This is the note text. Second line.");
    expect(doc.child(2).textContent).toBe("After.");
  });

  test("links are read before formulas", () => {
    const doc = parseMarkdown("[$http service](https://x.org/$http) in A\n\n- _$data_: see [$data ref](#data-ref)");
    expect(marksOn(doc, "$http service")).toEqual(["link"]);
    expect(marksOn(doc, "$data")).toEqual(["em"]);
    expect(marksOn(doc, "$data ref")).toEqual(["link"]);
    expect(parseMarkdown("$x$ 和 [a](#b) 与 $[0, 1)$").firstChild!.child(0).type.name).toBe("math_inline");
  });

  test("an image tag keeps what it says, and a changed image is written anew", () => {
    const image = parseMarkdown('<img src="图片.png" alt="示意图" style="zoom:50%;" />').firstChild!.firstChild!;
    expect(image.attrs).toMatchObject({ src: "图片.png", alt: "示意图", width: "auto" });
    const resized = image.type.create({ ...image.attrs, width: "50%" });
    const doc = parseMarkdown("x").type.create(null, [image.type.schema.nodes.paragraph.create(null, resized)]);
    expect(serializeMarkdown(doc)).toBe('<img src="图片.png" alt="示意图" style="max-width:50%" />');
  });

  test("the cells beyond a table's header are not shown", () => {
    const table = parseMarkdown("| a | b |\n|---|---|\n| 1 | 2 | 3 |").firstChild!;
    expect(table.child(1).childCount).toBe(2);
    expect(table.child(1).attrs.hidden).toBe(" 3 |");
  });

  test("an ordered list starting at zero keeps its start", () => {
    expect(parseMarkdown("0. ok").firstChild!.attrs.order).toBe(0);
  });
});

// @vitest-environment jsdom
// The clipboard exports: the five article looks with inline styles, the Zhihu HTML, the
// Xiaohongshu text, and the plain-text alternative that goes with copied HTML.
import { beforeEach, describe, expect, it } from "vitest";
import { parseMarkdown } from "../../editor";
import { ARTICLE_LOOKS, buildArticleHtml, type ArticleLook } from "../../export/clipboard/article";
import { plainTextOf } from "../../export/clipboard/plainText";
import { cleanLine, markdownToXhsText } from "../../export/clipboard/xhsText";
import { buildZhihuHtml } from "../../export/clipboard/zhihu";
import { installFakeHost } from "../app/fakeHost";

const VAULT = "/home/w/vault";

const DOCUMENT = [
  "# 第一章 春",
  "清晨的雾气 $E=mc^2$ 写在黑板上[^1]，**重点**与`code`。",
  "$$\n\\int_0^1 x^2\\,dx = \\frac{1}{3}\n$$",
  "![](pics/a.png)",
  "## 一节",
  "- 甲\n- 乙",
  "1. 其一\n2. 其二",
  "> 引用的话",
  "| 名 | 值 |\n|---|---|\n| 甲 | 1 |",
  "```js\nlet x = 1;\n```",
  "---",
  "## 二节",
  "### 小节",
  "## 三节",
  '<fn-def data-id="1">\n质能关系。\n</fn-def>',
].join("\n\n");

beforeEach(() => {
  installFakeHost({
    read_binary_file: ({ path }) => {
      if (path === `${VAULT}/pics/a.png`) return [0x89, 0x50, 0x4e, 0x47];
      throw "No such file or directory (os error 2)";
    },
  });
});

function parse(html: string): HTMLElement {
  const root = document.createElement("div");
  root.innerHTML = html;
  return root;
}

const styleOf = (el: Element | null | undefined) => el?.getAttribute("style") ?? "";

const LOOKS = Object.keys(ARTICLE_LOOKS) as ArticleLook[];

describe("article looks", () => {
  it.each(LOOKS)("%s styles every element inline and leaves no stylesheet, class or identifier", async (look) => {
    const html = await buildArticleHtml(parseMarkdown(DOCUMENT), VAULT, look);
    expect(html).not.toMatch(/<style|<script|\sclass=|\sid=/);
    const root = parse(html);
    for (const el of root.querySelectorAll("p, h1, h2, h3, li, blockquote, th, td")) {
      expect(styleOf(el), el.outerHTML).toMatch(/font-family:'PingFang SC', 'Microsoft YaHei', system-ui, sans-serif/);
      expect(styleOf(el)).toMatch(/font-size:\d+px/);
      expect(styleOf(el)).toMatch(/color:#[0-9A-F]{6}/);
    }
    for (const el of root.querySelectorAll("pre, pre code, table, img, code")) expect(styleOf(el), el.outerHTML).not.toBe("");
    expect(styleOf(root.querySelector("pre code"))).toContain("font-family:'Cascadia Code','Fira Code',monospace");
    expect(styleOf(root.querySelector("table"))).toMatch(/max-width:100%;word-break:break-all/);
    expect(root.querySelector("img")?.getAttribute("src")).toBe("data:image/png;base64,iVBORw==");
    expect(root.querySelector("pre")?.textContent).toBe("let x = 1;\n");
    expect(root.textContent).toContain("质能关系。");
    expect(root.querySelector("sup a")?.textContent).toBe("[1]");
  });

  it.each(LOOKS)("%s turns formulas back into their TeX", async (look) => {
    const root = parse(await buildArticleHtml(parseMarkdown(DOCUMENT), VAULT, look));
    const paragraphs = [...root.querySelectorAll("p")].map((p) => p.textContent);
    expect(paragraphs).toContain("$$\\int_0^1 x^2\\,dx = \\frac{1}{3}$$");
    expect(root.textContent).toContain("清晨的雾气 $E=mc^2$ 写在黑板上");
    expect(root.querySelector("math, annotation, .katex")).toBeNull();
  });

  it.each<[ArticleLook, (root: HTMLElement) => void]>([
    ["mp-classic", (root) => {
      expect(styleOf(root.querySelector("h1"))).toMatch(/font-size:22px.*color:#3D2B1F;border-bottom:3px double #3D2B1F/);
      expect(styleOf(root.querySelector("h2"))).toContain("font-size:20px");
      expect(styleOf(root.querySelector("blockquote"))).toContain("border-left:4px solid #C9A96E");
      expect(styleOf(root.querySelector("th"))).toContain("border-bottom:2px solid #3D2B1F");
      expect(styleOf(root.querySelector("img"))).toContain("border-radius:4px");
      expect(root.querySelector("li")?.textContent).toBe("甲");
      for (const p of root.querySelectorAll("p")) if (p.textContent) expect(styleOf(p)).toMatch(/margin:0 0 1\.2em.*text-align:justify/);
    }],
    ["mp-elegant", (root) => {
      expect(styleOf(root.querySelector("h1"))).toMatch(/font-size:24px.*text-align:center;letter-spacing:0\.08em/);
      expect(styleOf(root.querySelector("h1 + section"))).toMatch(/width:40px;height:2px;background:#3F6F63/);
      expect(styleOf(root.querySelector("h2 > span"))).toMatch(/width:9px;height:9px;background:#B5503C/);
      expect(root.querySelector("h3")?.textContent).toBe("▍小节");
      expect(root.querySelector("blockquote > section")?.textContent).toBe("“");
      expect([...root.querySelectorAll("li")].slice(0, 4).map((li) => li.textContent)).toEqual(["◆甲", "◆乙", "1. 其一", "2. 其二"]);
      expect(root.querySelector("hr:not(:last-of-type)")).toBeNull();
      expect([...root.querySelectorAll("p")].some((p) => p.textContent === "❧")).toBe(true);
      expect(styleOf(root.querySelector("ol:last-child li"))).toContain("font-size:13px;color:#8C928C");
    }],
    ["mp-magazine", (root) => {
      expect(styleOf(root.querySelector("h1"))).toMatch(/font-size:29px;font-weight:800/);
      expect([...root.querySelectorAll("h2")].map((h) => h.textContent)).toEqual(["01一节", "02二节", "03三节"]);
      expect(styleOf(root.querySelector("h3 > span"))).toContain("border-bottom:3px solid #E8552D");
      expect(styleOf(root.querySelector("blockquote p"))).toMatch(/font-size:18px;font-weight:bold/);
      expect(styleOf(root.querySelector("strong"))).toContain("background:#FCE3D9");
      expect([...root.querySelectorAll("p")].some((p) => p.textContent === "• • •")).toBe(true);
    }],
    ["mp-terminal", (root) => {
      expect(root.children).toHaveLength(1);
      expect(styleOf(root.firstElementChild)).toBe("background:#15171C;color:#C5CAD2;padding:24px 20px;border-radius:8px");
      expect([...root.querySelectorAll("h1, h2, h3")].map((h) => h.textContent)).toEqual(["$第一章 春", "##一节", "##二节", ">小节", "##三节"]);
      expect(styleOf(root.querySelector("p > code"))).toMatch(/background:#262A33;color:#3DD8C4/);
      expect(root.querySelector("li")?.textContent).toBe("▸甲");
    }],
    ["mp-muji", (root) => {
      expect(styleOf(root.querySelector("h1"))).toMatch(/font-weight:500.*font-size:26px/);
      expect(styleOf(root.querySelector("h2"))).toContain("border-bottom:1px solid #D8DEE3");
      expect(root.querySelector("h3")?.textContent).toBe("○小节");
      expect(styleOf(root.querySelector("blockquote p"))).toContain("font-style:italic;color:#5A6066");
      expect(styleOf(root.querySelector("p"))).toMatch(/line-height:2;.*margin:0 0 1\.5em/);
    }],
  ])("%s has its own headings, quotes, markers and ornaments", async (look, check) => {
    check(parse(await buildArticleHtml(parseMarkdown(DOCUMENT), VAULT, look)));
  });

  it("makes a paragraph in a list item inline in every look but the classic one", async () => {
    const loose = parseMarkdown("- 甲\n\n- 乙");
    expect(styleOf(parse(await buildArticleHtml(loose, VAULT, "mp-classic")).querySelector("li p"))).toContain("text-align:justify");
    expect(styleOf(parse(await buildArticleHtml(loose, VAULT, "mp-muji")).querySelector("li p"))).toMatch(/display:inline;margin:0/);
  });
});

describe("Zhihu HTML", () => {
  it("keeps plain elements without style, class or identifier, formulas as TeX", async () => {
    const html = await buildZhihuHtml(parseMarkdown(DOCUMENT), VAULT);
    expect(html).not.toMatch(/\sstyle=|\sclass=|\sid=|<style|<script/);
    const root = parse(html);
    expect([...root.querySelectorAll("p")].map((p) => p.textContent)).toContain("$$\\int_0^1 x^2\\,dx = \\frac{1}{3}$$");
    expect(root.querySelector("p")?.innerHTML).toBe("清晨的雾气 $E=mc^2$ 写在黑板上<sup><a href=\"#fn-1\">[1]</a></sup>，<strong>重点</strong>与<code>code</code>。");
    expect(root.querySelector("img")?.getAttribute("src")).toMatch(/^data:image\/png;base64,/);
    expect(root.querySelector("pre code")?.textContent).toBe("let x = 1;\n");
    expect(root.querySelectorAll("table th")).toHaveLength(2);
    expect(root.querySelector("ol:last-child li")?.textContent).toBe("质能关系。 ↩");
  });
});

describe("Xiaohongshu text", () => {
  it("turns a document into post text with heading emojis and the tag line", () => {
    expect(markdownToXhsText(DOCUMENT)).toBe(
      [
        "第一章 春",
        "",
        "清晨的雾气 [E=mc^2] 写在黑板上，重点与code。",
        "",
        "[公式]",
        "",
        "✨ 一节",
        "",
        "甲",
        "乙",
        "",
        "其一",
        "其二",
        "",
        "引用的话",
        "",
        "名  值",
        "甲  1",
        "",
        "🌿 二节",
        "",
        "📌 小节",
        "",
        "💡 三节",
        "",
        "#标签1 #标签2 #标签3",
      ].join("\n"),
    );
  });

  it("cycles the ten emojis, so the eleventh heading gets the first again, and keeps deeper headings plain", () => {
    const headings = Array.from({ length: 11 }, (_, i) => `## 第${i + 1}`).join("\n\n");
    const lines = markdownToXhsText(`${headings}\n\n#### 细目`).split("\n");
    expect(lines[0]).toBe("✨ 第1");
    expect(lines[20]).toBe("✨ 第11");
    expect(lines.slice(-3)).toEqual(["细目", "", "#标签1 #标签2 #标签3"]);
  });

  it.each([
    ["an empty document", "", "\n#标签1 #标签2 #标签3"],
    ["code only", "```\nlet x;\n```", "\n#标签1 #标签2 #标签3"],
    ["trailing blank lines", "正文\n\n\n\n", "正文\n\n#标签1 #标签2 #标签3"],
  ])("always ends with an empty line and the tags: %s", (_name, markdown, expected) => {
    expect(markdownToXhsText(markdown)).toBe(expected);
  });

  it.each([
    ["> 引用", "引用"],
    ["1. 第一", "第一"],
    ["- [x] 完成", "完成"],
    ["* [ ] 待办", "待办"],
    ["==", ""],
    ["### 标题", "标题"],
    ["***粗斜*** **粗** *斜* _斜_ ~~删~~", "粗斜 粗 斜 斜 删"],
    ["[链接](https://a.com) <b>标签</b>", "链接 标签"],
    ["`a*b*c` 与 $a_1 + b_2$", "a*b*c 与 [a_1 + b_2]"],
    ["$$x$$ 行内", "[公式] 行内"],
    ["file_name_here 保留", "file_name_here 保留"],
    ["转义 \\*星\\*", "转义 *星*"],
  ])("cleans %j to %j", (line, expected) => expect(cleanLine(line)).toBe(expected));
});

describe("plain-text alternative", () => {
  it("puts blocks apart by an empty line, items and rows on their own lines, cells apart by tabs", () => {
    const root = parse("<h1>题</h1>\n<p>一段\n话</p>\n<ul>\n<li>甲</li>\n<li>乙</li>\n</ul>\n<table><tr><th>名</th><th>值</th></tr><tr><td>甲</td><td>1</td></tr></table><pre><code>a\n  b\n</code></pre><p><img src=\"x.png\"></p>");
    expect(plainTextOf(root)).toBe("题\n\n一段\n话\n\n甲\n乙\n\n名\t值\n甲\t1\n\na\n  b");
  });
});

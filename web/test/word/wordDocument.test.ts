// The Word document as python-docx and LibreOffice read it: styles, fonts, sizes, indents, Word's own
// list numbering, tables, images, formulas, the page's header and footer, and the submission block.
import { describe, expect, it } from "vitest";
import { DEFAULT_EXPORT_SETTINGS, type Submission } from "../../export/settings/exportSettingsStore";
import { wordSettings } from "../../export/word/settings";
import { paragraphs, pngOfSize, printedText, readDocx, tables, wordFile, type ParagraphDump } from "./wordFiles";

// A 2 x 2 red PNG.
const RED_PNG = Uint8Array.from(atob("iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg=="), (c) => c.charCodeAt(0));

const EVERY_KIND = [
  "# 标题一",
  "<toc></toc>",
  "## 标题二\n\n### 标题三\n\n#### 标题四\n\n##### 标题五\n\n###### 标题六",
  "正文**粗体**、*斜体*、~~删除~~、`code9` 与[链接](https://example.com)，公式 $E=mc^2$ 在此[^n1]。",
  "- 甲项\n  - 甲下一\n  - 甲下二\n- 乙项",
  "1. 第一步\n2. 第二步\n   1. 细节一\n3. 第三步",
  "- [x] 已完成\n- [ ] 未完成",
  "> 引用的话",
  "```js\nconst a = 1;\nconsole.log(a);\n```",
  "| 名称 | 数量 |\n|:---|---:|\n| 苹果 | 12 |\n| 梨子 |  |",
  "![](pics/red.png)",
  "$$\n\\int_0^1 x^2\\,dx = \\frac{1}{3}\n$$",
  "---",
  "末段文字。",
  '<fn-def data-id="n1">\n脚注内容。\n</fn-def>',
].join("\n\n");

const IMAGES = new Map([["pics/red.png", RED_PNG]]);
const byText = (list: ParagraphDump[], text: string) => list.find((p) => p.text === text)!;

describe("a document with every kind of node", async () => {
  const path = await wordFile(EVERY_KIND, {}, IMAGES);
  const dump = readDocx(path);
  const body = paragraphs(dump);

  it("keeps the text of every node", () => {
    const all = dump.body.map((b) => (b.kind === "paragraph" ? b.text : b.rows.flat().map((c) => c.text).join(" "))).join("\n");
    for (const text of [
      "标题一", "标题二", "标题三", "标题四", "标题五", "标题六", "粗体", "斜体", "删除", "code9", "链接", "甲项", "甲下一", "甲下二",
      "乙项", "第一步", "细节一", "第三步", "已完成", "未完成", "引用的话", "const a = 1;\nconsole.log(a);", "苹果", "12", "梨子",
      "[n1] 脚注内容。", "末段文字。",
    ]) {
      expect(all).toContain(text);
    }
  });

  it("gives headings their styles, the first centred", () => {
    for (let level = 1; level <= 6; level++) expect(body.find((p) => p.style === `Heading${level}`)?.text).toBe(`标题${"一二三四五六"[level - 1]}`);
    expect(byText(body, "标题一").alignment).toMatch(/CENTER/);
    expect(byText(body, "标题二").alignment).toBeNull();
  });

  it("numbers lists with Word's numbering, a nested list once and one level deeper", () => {
    const numbered = body.filter((p) => p.numId !== null);
    expect(numbered.map((p) => [p.text, p.level])).toEqual([
      ["甲项", 0], ["甲下一", 1], ["甲下二", 1], ["乙项", 0], ["第一步", 0], ["第二步", 0], ["细节一", 1], ["第三步", 0],
    ]);
    const format = (p: ParagraphDump) => dump.numbering[String(p.numId)][String(p.level)];
    expect(format(byText(body, "甲项"))).toEqual({ format: "bullet", text: "•" });
    expect(format(byText(body, "第一步"))).toEqual({ format: "decimal", text: "%1." });
    expect(format(byText(body, "细节一"))).toEqual({ format: "decimal", text: "%2." });
  });

  it("marks tasks, quotes, code and the rule", () => {
    expect(body.map((p) => p.text)).toEqual(expect.arrayContaining(["☑ 已完成", "☐ 未完成"]));
    expect(byText(body, "引用的话").style).toBe("BlockQuote");
    const code = byText(body, "const a = 1;\nconsole.log(a);");
    expect(code.style).toBe("CodeBlock");
    expect(code.runs[0].font).toBe("Courier New");
  });

  it("fills the table's cells, header bold, aligned as written", () => {
    const [table] = tables(dump);
    expect(table.rows.map((r) => r.map((c) => c.text))).toEqual([["名称", "数量"], ["苹果", "12"], ["梨子", ""]]);
    expect(table.rows[0][0].paragraphs[0].runs[0]).toMatchObject({ bold: true, size: 10.5 });
    expect(table.rows[1][1].paragraphs[0].alignment).toMatch(/RIGHT/);
    expect(table.rows[2][1].paragraphs).toHaveLength(1);
  });

  it("embeds the vault image and turns formulas into Word math", () => {
    const image = body.find((p) => p.imageExtents.length)!;
    expect(image.imageExtents[0]).toEqual([2 * 9525, 2 * 9525]);
    expect(image.lineRule).toMatch(/MULTIPLE|SINGLE/);
    expect(body.find((p) => p.text.startsWith("正文"))!.hasMath).toBe(true);
    const display = body.find((p) => p.hasMath && p.text === "")!;
    expect(display.alignment).toMatch(/CENTER/);
  });

  it("prints in order through LibreOffice, list numbers and cells included", () => {
    const printed = printedText(path).replace(/[ \t]+/g, " ");
    const order = ["标题一", "标题二", "正文", "E=mc", "• 甲项", "• 甲下一", "1. 第一步", "2. 第二步", "1. 细节一", "3. 第三步", "☑ 已完成", "引用的话", "const a = 1;", "名称 数量", "苹果 12", "末段文字。", "[n1] 脚注内容。"];
    let from = 0;
    for (const text of order) {
      const at = printed.indexOf(text, from);
      expect(at, `${text} after offset ${from} in:\n${printed}`).toBeGreaterThanOrEqual(0);
      from = at + text.length;
    }
  });
});

describe("settings", () => {
  it("sets the standard look: 宋体 body, 黑体 headings, sizes, indent and exact line spacing", async () => {
    const dump = readDocx(await wordFile("# 题\n\n## 节\n\n正文一段。"));
    expect([dump.defaultFont, dump.defaultEastAsia, dump.defaultSize]).toEqual(["宋体", "宋体", 12]);
    expect(dump.styles.Heading1).toMatchObject({ font: "黑体", eastAsia: "黑体", size: 16, bold: true, spaceBefore: 12, spaceAfter: 6 });
    expect(dump.styles.Heading2).toMatchObject({ font: "黑体", size: 14, bold: true });
    expect(dump.styles.Heading6).toMatchObject({ font: "宋体", italic: true, size: 12 });
    const text = byText(paragraphs(dump), "正文一段。");
    expect(text).toMatchObject({ firstLineIndent: 24, lineSpacing: 20, spaceAfter: 6 });
    expect(text.lineRule).toMatch(/EXACTLY/);
    expect(dump.margins.map(Math.round)).toEqual([25, 25, 25, 25]);
    expect(dump.header).toBeNull();
    expect(dump.footer).toEqual(["—  —"]);
    expect(dump.footerXml).toMatch(/PAGE/);
  });

  it("applies chosen fonts, sizes, margins, header and footer", async () => {
    const settings = wordSettings({
      bodyFontFamily: "楷体", titleFontFamily: "仿宋", bodyFontSizePt: 10.5, titleFontSizePt: 15, lineSpacingPt: 24,
      paraSpacingPt: 0, firstLineIndentChars: 0, pageMarginMm: 30, headerText: "页眉字", footerText: "页脚字",
    });
    const dump = readDocx(await wordFile("# 题\n\n正文。\n\n| 甲 |\n|---|\n| 乙 |", { settings }));
    expect([dump.defaultFont, dump.defaultEastAsia, dump.defaultSize]).toEqual(["楷体", "楷体", 10.5]);
    expect(dump.styles.Heading1).toMatchObject({ font: "仿宋", eastAsia: "仿宋", size: 15 });
    expect(byText(paragraphs(dump), "正文。")).toMatchObject({ firstLineIndent: null, lineSpacing: 24, spaceAfter: 0 });
    expect(tables(dump)[0].rows[1][0].paragraphs[0].runs[0].size).toBe(9);
    expect(dump.margins.map(Math.round)).toEqual([30, 30, 30, 30]);
    expect(dump.header).toEqual(["页眉字"]);
    expect(dump.footer).toEqual(["页脚字\t"]);
    // The number stands at the right margin: a right tab at the text width.
    expect(dump.footerXml).toMatch(new RegExp(`w:tab w:val="right" w:pos="${Math.round(210 * 56.69) - 2 * Math.round(30 * 56.69)}"`));
  });

  it("leaves the footer out with no page numbers and no footer text", async () => {
    const dump = readDocx(await wordFile("正文。", { settings: wordSettings({ pageNumbers: false }) }));
    expect(dump.footer).toBeNull();
  });
});

describe("fallbacks", () => {
  it("keeps a formula KaTeX cannot read as its TeX, inline and displayed", async () => {
    const body = paragraphs(readDocx(await wordFile("前 $\\frac{1$ 后\n\n$$\n\\begin{x\n$$")));
    expect(body[0].text).toBe("前 [公式: \\frac{1] 后");
    expect(body[0].runs[1]).toMatchObject({ font: "Courier New", size: 9 });
    expect(body[1]).toMatchObject({ style: "CodeBlock", text: "[公式: \\begin{x]" });
  });

  it.each([
    ["a wide image, scaled to 400 px", "![](wide.png)", new Map([["wide.png", pngOfSize(800, 300)]]), [400, 150]],
    ["a narrow image, at its own size", "![](small.png)", new Map([["small.png", pngOfSize(120, 80)]]), [120, 80]],
    ["an image that cannot be decoded", "![](bad.png)", new Map([["bad.png", new Uint8Array([1, 2, 3])]]), [400, 300]],
  ])("places %s", async (_, markdown, images, [width, height]) => {
    const [image] = paragraphs(readDocx(await wordFile(markdown, {}, images)));
    expect(image.imageExtents[0]).toEqual([width * 9525, height * 9525]);
  });

  it.each([
    ["a web image", "![](https://example.com/a.png)", "[图片: https://example.com/a.png]"],
    ["an image that could not be read", "![](../../secret.png)", "[图片加载失败: ../../secret.png]"],
  ])("writes %s as an italic placeholder", async (_, markdown, text) => {
    const [p] = paragraphs(readDocx(await wordFile(markdown)));
    expect(p.runs[0]).toMatchObject({ text, italic: true });
  });
});

describe("the submission block", () => {
  const submission = (patch: Partial<Submission>): Submission => ({ ...DEFAULT_EXPORT_SETTINGS.submission, enabled: true, ...patch });

  it("follows the first top-level heading with the literary lines", async () => {
    const sub = submission({ lit: { author: "林间", genre: "散文", includeWordCount: true } });
    const body = paragraphs(readDocx(await wordFile("# 篇名\n\n正文。\n\n# 二", { submission: sub, wordCount: 12345 })));
    expect(body.map((p) => p.text)).toEqual(["篇名", "作者：林间", "体裁：散文", "字数：12,345", "", "正文。", "二"]);
    expect(body[1]).toMatchObject({ alignment: expect.stringMatching(/CENTER/), spaceAfter: 4 });
    expect(body[1].runs[0].size).toBe(12);
    expect(body[4].spaceAfter).toBe(12);
  });

  it("opens a document without headings with the academic lines", async () => {
    const sub = submission({ tab: "academic", academic: { title: "论题", author: "某人", affiliation: "某大学，北京 100000", abstract: "摘要文字", keywords: "甲、乙、丙" } });
    const body = paragraphs(readDocx(await wordFile("正文。", { submission: sub })));
    expect(body.map((p) => p.text)).toEqual(["论题", "某人", "某大学，北京 100000", "摘要：摘要文字", "关键词：甲、乙、丙", "", "正文。"]);
    expect(body[0].runs[0]).toMatchObject({ bold: true, size: 16 });
    expect(body[3].runs.map((r) => [r.text, r.bold])).toEqual([["摘要：", true], ["摘要文字", null]]);
  });

  it("adds nothing when switched off or empty", async () => {
    const off = paragraphs(readDocx(await wordFile("# 题\n\n正文。", { submission: { ...submission({}), enabled: false }, wordCount: 3 })));
    const empty = paragraphs(readDocx(await wordFile("# 题\n\n正文。", { submission: submission({ lit: { author: "", genre: "", includeWordCount: false } }) })));
    expect(off.map((p) => p.text)).toEqual(["题", "正文。"]);
    expect(empty.map((p) => p.text)).toEqual(["题", "正文。"]);
  });
});

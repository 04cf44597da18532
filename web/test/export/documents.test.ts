// @vitest-environment jsdom
// The HTML and PDF pages built around the rendered body.
import { beforeEach, describe, expect, it } from "vitest";
import { parseMarkdown } from "../../editor";
import { buildBasicHtml, buildStandardHtml } from "../../export/documents/html";
import { cssString } from "../../export/documents/page";
import { buildBasicPdf, buildStandardPdf } from "../../export/documents/pdf";
import { katexCss } from "../../export/render";
import { DEFAULT_EXPORT_SETTINGS, type PdfProParams } from "../../export/settings/exportSettingsStore";
import { installFakeHost } from "../app/fakeHost";


const chapters = parseMarkdown("# 第一章\n\n春。$x^2$\n\n## 一节\n\n正文。\n\n# 第二章\n\n夏。");
const untitled = parseMarkdown("只有正文，没有标题。");
const parse = (html: string) => new DOMParser().parseFromString(html, "text/html");

beforeEach(() => void installFakeHost());

describe("HTML documents", () => {
  it.each([
    ["basic", () => buildBasicHtml(chapters, "/v")],
    ["standard", () => buildStandardHtml(chapters, "/v", "night")],
  ])("%s: a complete zh-CN page with the body in one content column and KaTeX's fonts inside", async (_name, build) => {
    const html = await build();
    const page = parse(html);
    expect(page.documentElement.lang).toBe("zh-CN");
    expect(page.querySelector("meta[charset]")?.getAttribute("charset")).toBe("UTF-8");
    expect(page.querySelector('meta[name="viewport"]')).not.toBeNull();
    expect(page.title).toBe("导出文档");
    expect(page.querySelectorAll("head style")).toHaveLength(2);
    expect(page.body.children).toHaveLength(1);
    expect(page.querySelector("body > div.quarn-content > h1")?.textContent).toBe("第一章");
    const katexStyle = page.querySelectorAll("head style")[1].textContent!;
    expect(katexStyle).toContain("url(data:font/woff2;base64,");
    expect(katexStyle).not.toMatch(/url\((?!data:)/);
  });

  it("standard pages use the chosen palette and fall back to warm", async () => {
    expect(await buildStandardHtml(chapters, "/v", "cool")).toContain("#ECEEF0");
    expect(await buildStandardHtml(chapters, "/v", "bogus")).toContain("#F4EFE6");
  });

  it("the page form of KaTeX's stylesheet loads the fonts the page serves", () => {
    expect(katexCss).toContain("@font-face");
    expect(katexCss).not.toContain("url(fonts/");
    expect(katexCss).not.toContain("data:");
  });
});

describe("basic PDF", () => {
  const params = DEFAULT_EXPORT_SETTINGS.pdfParams;

  it("is an A4 page of width 794 with the page number rule only while numbers are on", async () => {
    const on = await buildBasicPdf(chapters, "/v", params, "书");
    expect(on.width).toBe(794);
    expect(on.background).toBe("#FFFFFF");
    expect(on.html).toContain("size:A4;margin:25mm");
    expect(on.html).toContain('@bottom-center{content:"— " counter(page) " —"');
    const off = await buildBasicPdf(chapters, "/v", { ...params, pageNumbers: false }, "书");
    expect(off.html).not.toContain("@bottom-center");
  });

  it.each([
    ["h1", ".quarn-content > h1{break-before:page}", ".quarn-content > h2{"],
    ["h2", ".quarn-content > h1,.quarn-content > h2{break-before:page}", null],
    ["none", null, "break-before:page"],
  ] as const)("page break %s", async (pageBreak, present, absent) => {
    const { html } = await buildBasicPdf(chapters, "/v", { ...params, pageBreak }, "书");
    if (present) expect(html).toContain(present);
    if (absent) expect(html).not.toContain(absent);
  });

  it("puts a contents page first when toc is on, and only then", async () => {
    const page = parse((await buildBasicPdf(chapters, "/v", { ...params, toc: true }, "书")).html);
    const nav = page.querySelector("body > nav.pdf-toc");
    expect(nav?.nextElementSibling?.className).toBe("quarn-content");
    expect(nav?.querySelector("h2.pdf-toc-title")?.textContent).toBe("目录");
    expect([...nav!.querySelectorAll("li")].map((li) => li.className)).toEqual(["toc-l1", "toc-l2", "toc-l1"]);
    expect((await buildBasicPdf(chapters, "/v", params, "书")).html).not.toContain("pdf-toc\"");
    expect((await buildBasicPdf(untitled, "/v", { ...params, toc: true }, "书")).html).not.toContain('class="pdf-toc"');
  });

  it("adds the preview padding only in preview mode", async () => {
    expect((await buildBasicPdf(chapters, "/v", params, "书", true)).html).toContain("body{padding:42px 72px}");
    expect((await buildBasicPdf(chapters, "/v", params, "书")).html).not.toContain("42px 72px");
  });
});

describe("standard PDF", () => {
  const params: PdfProParams = DEFAULT_EXPORT_SETTINGS.pdfProParams;

  it("takes the first first-level heading out for the cover, with the author at its foot", async () => {
    const page = parse((await buildStandardPdf(chapters, "/v", { ...params, authorName: "  林  " }, "文件名")).html);
    expect(page.querySelector(".pdf-cover-title")?.textContent).toBe("第一章");
    expect(page.querySelector(".pdf-cover-author")?.textContent).toBe("林");
    expect([...page.querySelectorAll(".quarn-content h1")].map((h) => h.textContent)).toEqual(["第二章"]);
  });

  it("uses the document title on the cover of a body without a first-level heading and keeps the body whole", async () => {
    const page = parse((await buildStandardPdf(untitled, "/v", params, "文件名")).html);
    expect(page.querySelector(".pdf-cover-title")?.textContent).toBe("文件名");
    expect(page.querySelector(".pdf-cover-author")).toBeNull();
    expect(page.querySelector(".quarn-content")?.textContent?.trim()).toBe("只有正文，没有标题。");
  });

  it("without a cover keeps every heading in the body", async () => {
    const page = parse((await buildStandardPdf(chapters, "/v", { ...params, coverEnabled: false }, "文件名")).html);
    expect(page.querySelector(".pdf-cover")).toBeNull();
    expect(page.querySelectorAll(".quarn-content h1")).toHaveLength(2);
  });

  it("carries header, footer and page count in the margins, none of it on the first page", async () => {
    const { html, background } = await buildStandardPdf(
      chapters,
      "/v",
      { ...params, theme: "cool", headerText: "页眉", footerText: "页脚" },
      "书",
    );
    expect(background).toBe("#FFFFFF");
    expect(html).toContain('@top-center{content:"页眉"');
    expect(html).toContain('@bottom-left{content:"页脚"');
    expect(html).toContain('@bottom-right{content:counter(page) " / " counter(pages)');
    expect(html).toMatch(/@page:first\{@top-center\{content:none/);
    expect(html).toContain("#7C868D");
    const bare = (await buildStandardPdf(chapters, "/v", { ...params, pageNumbers: false }, "书")).html;
    expect(bare).not.toMatch(/@(top|bottom)-/);
  });

  it("keeps header and footer texts inside their CSS string", () => {
    expect(cssString('a"b\\c</style><script>')).toBe('"a\\22 b\\5c c\\3c /style\\3e \\3c script\\3e "');
    expect(cssString("一\n二")).toBe('"一\\a 二"');
  });
});

// @vitest-environment jsdom
// Exported files as a reader gets them: PDFs printed by the real host and read back with pdfinfo and
// pdftotext; HTML files opened in headless Chromium, which must draw them from the file alone.
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import puppeteer, { type Browser } from "puppeteer-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { parseMarkdown } from "../../editor";
import { buildBasicHtml, buildStandardHtml } from "../../export/documents/html";
import { buildBasicPdf, buildStandardPdf } from "../../export/documents/pdf";
import { DEFAULT_EXPORT_SETTINGS } from "../../export/settings/exportSettingsStore";
import { installFakeHost } from "../app/fakeHost";

const HARNESS = resolve(dirname(fileURLToPath(import.meta.url)), "../../../build/velmar-harness");
// A 2 x 2 red PNG.
const RED_PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==",
  "base64",
);

const CHAPTER = (n: string, season: string) =>
  `# 第${n}章 ${season}\n\n${`${season}天的故事从这里开始，人们在田野间劳作，孩子们在河边嬉戏。`.repeat(12)}`;
const MARKDOWN = [
  CHAPTER("一", "春"),
  "## 一节\n\n质能关系 $E=mc^2$ 写在黑板上[^1]。\n\n$$\n\\int_0^1 x^2\\,dx = \\frac{1}{3}\n$$",
  "| 名称 | 数量 |\n| --- | ---: |\n| 苹果 | 3 |",
  "![](pics/red.png)",
  CHAPTER("二", "夏"),
  CHAPTER("三", "秋"),
  '<fn-def data-id="1">\n爱因斯坦，1905 年。\n</fn-def>',
].join("\n\n");

let work: string;
let vault: string;

beforeAll(() => {
  if (!existsSync(HARNESS)) throw new Error(`${HARNESS} is missing: build the host first (make host)`);
  work = mkdtempSync(join(tmpdir(), "velmar-export-"));
  vault = join(work, "vault");
  mkdirSync(join(vault, "pics"), { recursive: true });
  writeFileSync(join(vault, "pics/red.png"), RED_PNG);
  installFakeHost({ read_binary_file: ({ path }) => Array.from(readFileSync(String(path))) });
});
afterAll(() => rmSync(work, { recursive: true, force: true }));

/** Prints through the host's own print_html_to_pdf, as the page does. */
function printWithHost(html: string, outputPath: string): Promise<void> {
  return new Promise((done, fail) => {
    const harness = spawn(HARNESS, [], { stdio: ["pipe", "pipe", "inherit"] });
    let out = "";
    harness.stdout.on("data", (chunk) => (out += chunk));
    harness.on("close", () => {
      const answer = JSON.parse(out.split("\n").find((line) => line.includes('"id":1')) ?? "{}");
      if ("ok" in answer) done();
      else fail(new Error(`print_html_to_pdf: ${answer.err ?? out}`));
    });
    harness.stdin.end(`${JSON.stringify({ id: 1, cmd: "print_html_to_pdf", args: { html, outputPath } })}\n`);
  });
}

function pdfInfo(file: string): { pages: number; a4: boolean } {
  const info = execFileSync("pdfinfo", [file], { encoding: "utf8" });
  return { pages: Number(/^Pages:\s+(\d+)/m.exec(info)?.[1]), a4: /^Page size:.*\(A4\)/m.test(info) };
}

/** The text of each page, lines trimmed, blank lines dropped. */
function pageTexts(file: string, pages: number): string[][] {
  return Array.from({ length: pages }, (_, i) =>
    execFileSync("pdftotext", ["-layout", "-f", String(i + 1), "-l", String(i + 1), file, "-"], { encoding: "utf8" })
      .split("\n")
      .map((line) => line.trim())
      .filter(Boolean),
  );
}

async function printed(name: string, html: string): Promise<{ pages: string[][]; a4: boolean }> {
  const file = join(work, name);
  await printWithHost(html, file);
  const { pages, a4 } = pdfInfo(file);
  return { pages: pageTexts(file, pages), a4 };
}

const firstLine = (page: string[]) => page[0] ?? "";

describe("PDF files", () => {
  it("basic: A4, a contents page, each chapter on a new page, page numbers at the foot", { timeout: 60000 }, async () => {
    const params = { ...DEFAULT_EXPORT_SETTINGS.pdfParams, toc: true };
    const { html } = await buildBasicPdf(parseMarkdown(MARKDOWN), vault, params, "四季");
    const { pages, a4 } = await printed("basic.pdf", html);
    expect(a4).toBe(true);
    expect(firstLine(pages[0])).toBe("目录");
    expect(pages[0].slice(1, 5)).toEqual(["第一章 春", "一节", "第二章 夏", "第三章 秋"]);
    const chapterStarts = ["第一章 春", "第二章 夏", "第三章 秋"].map((title) => pages.findIndex((page) => firstLine(page) === title));
    expect(chapterStarts.every((index) => index > 0)).toBe(true);
    expect(chapterStarts).toEqual([...chapterStarts].sort((a, b) => a - b));
    pages.forEach((page, i) => expect(page[page.length - 1].replace(/\s/g, "")).toBe(`—${i + 1}—`));
    expect(pages.flat().join("")).toContain("爱因斯坦，1905 年。");
  });

  it("basic without numbers or breaks: chapters run on, no foot line", { timeout: 60000 }, async () => {
    const params = { pageBreak: "none" as const, toc: false, pageNumbers: false };
    const { html } = await buildBasicPdf(parseMarkdown(MARKDOWN), vault, params, "四季");
    const { pages } = await printed("plain.pdf", html);
    expect(firstLine(pages[0])).toBe("第一章 春");
    expect(pages.flat().some((line) => /^—\s*\d+\s*—$/.test(line))).toBe(false);
    expect(pages.findIndex((page) => firstLine(page) === "第二章 夏")).toBe(-1);
  });

  it("standard: a cover from the first chapter heading, contents, furniture from the second page on", { timeout: 60000 }, async () => {
    const params = { ...DEFAULT_EXPORT_SETTINGS.pdfProParams, toc: true, authorName: "林青", headerText: "四季文集", footerText: "青帆出品" };
    const { html } = await buildStandardPdf(parseMarkdown(MARKDOWN), vault, params, "四季");
    const { pages, a4 } = await printed("standard.pdf", html);
    expect(a4).toBe(true);
    expect(pages[0]).toEqual(["第一章 春", "林青"]);
    expect(pages[1]).toContain("目录");
    expect(pages[1].join("\n")).not.toContain("第一章 春");
    for (let i = 1; i < pages.length; i++) {
      expect(firstLine(pages[i])).toBe("四季文集");
      expect(pages[i][pages[i].length - 1]).toMatch(new RegExp(`^青帆出品\\s+${i + 1}\\s*/\\s*${pages.length}$`));
    }
    expect(pages.findIndex((page) => page[1] === "第二章 夏")).toBeGreaterThan(2);
  });

  it("standard without a first-level heading: the document title on the cover, the whole body after it", { timeout: 60000 }, async () => {
    const body = "## 只有小节\n\n正文第一段。\n\n正文第二段。";
    const { html } = await buildStandardPdf(parseMarkdown(body), vault, DEFAULT_EXPORT_SETTINGS.pdfProParams, "无题");
    const { pages } = await printed("untitled.pdf", html);
    expect(pages[0]).toEqual(["无题"]);
    expect(pages[1].slice(0, 3)).toEqual(["只有小节", "正文第一段。", "正文第二段。"]);
  });
});

describe("HTML files in a browser", () => {
  let browser: Browser;
  beforeAll(async () => {
    browser = await puppeteer.launch({
      executablePath: "/usr/bin/chromium",
      headless: true,
      args: ["--no-sandbox", "--disable-gpu", "--no-first-run"],
    });
  }, 30000);
  afterAll(async () => browser?.close());

  /** Share of the screenshot's pixels that differ from its top-left corner. */
  async function inkShare(png: string): Promise<number> {
    const page = await browser.newPage();
    try {
      return await page.evaluate(async (data: string) => {
        const img = new Image();
        img.src = `data:image/png;base64,${data}`;
        await img.decode();
        const canvas = new OffscreenCanvas(img.width, img.height);
        const ctx = canvas.getContext("2d")!;
        ctx.drawImage(img, 0, 0);
        const pixels = ctx.getImageData(0, 0, img.width, img.height).data;
        let inked = 0;
        for (let i = 0; i < pixels.length; i += 4) {
          if (Math.abs(pixels[i] - pixels[0]) + Math.abs(pixels[i + 1] - pixels[1]) + Math.abs(pixels[i + 2] - pixels[2]) > 60) inked++;
        }
        return inked / (pixels.length / 4);
      }, png);
    } finally {
      await page.close();
    }
  }

  it.each([
    ["basic", () => buildBasicHtml(parseMarkdown(MARKDOWN), vault)],
    ["standard", () => buildStandardHtml(parseMarkdown(MARKDOWN), vault, "warm")],
  ])("%s: drawn from the file alone, formulas and image included", { timeout: 60000 }, async (name, build) => {
    const file = join(work, `${name}.html`);
    writeFileSync(file, await build());
    const page = await browser.newPage();
    const requests: string[] = [];
    page.on("request", (request) => requests.push(request.url()));
    await page.setViewport({ width: 900, height: 1200 });
    await page.goto(pathToFileURL(file).href, { waitUntil: "load" });
    const drawn = await page.evaluate(async () => {
      await document.fonts.ready;
      const formula = document.querySelector(".katex-display .katex-html")!.getBoundingClientRect();
      const image = document.querySelector("img")!;
      return {
        formula: formula.width > 40 && formula.height > 20,
        katexFont: document.fonts.check("20px KaTeX_Main") && [...document.fonts].some((f) => f.family.includes("KaTeX") && f.status === "loaded"),
        image: image.complete && image.naturalWidth === 2,
      };
    });
    expect(drawn).toEqual({ formula: true, katexFont: true, image: true });
    const outside = requests.filter((url) => url !== pathToFileURL(file).href && !url.startsWith("data:"));
    expect(outside).toEqual([]);
    expect(await inkShare(await page.screenshot({ encoding: "base64" }))).toBeGreaterThan(0.01);
    await page.close();
  });
});

// The export panel in the real application: its sections and settings, HTML and PDF files saved
// through the native save dialog (answered with typed keys), a cancelled dialog, and the previews.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { App, launchApp } from "../lib/app.ts";
import { screenshot } from "../lib/page.ts";
import { answerSaveDialog, choose, click, footer, openPanel, pressAction, text, texts, waitForFooter } from "../lib/exportPanel.ts";
import { CHAPTERS, waitForDocument, withSession } from "./export-fixtures.ts";

const SECTION_HEADERS: [string, string, string, string[]][] = [
  ["word", "Word · 文学 / 论文", "朴素审稿格式 · 宋体小四 · 首行缩进 2 字", ["文学 / 论文通用朴素审稿排版", "自定义字体 · 字号 · 行距可调"]],
  ["pdf", "PDF", "A4 分页排版 · 出版级中文格式", ["PDF 文档出版级排版格式", "标准版品牌排版 · 进阶"]],
  ["basic", "HTML", "内联样式 · 单文件离线可读", ["HTML 网页内联样式 · 单文件", "进阶 HTML精修排版 · 移动端适配"]],
  ["mp-long", "长图", "固定宽度整图输出 · 高度随内容自适应", ["长图套用编辑器排版", "标准版品牌排版 · 进阶"]],
  ["mp", "公众号 · 文章", "精修排版模板 · 一键复制", ["典雅双线标题 · 居中对齐", "青趣青瓷 · 宣纸点睛", "墨朱黑白杂志 · 朱橘点睛", "终端深墨底 · 荧光青", "素简留白 · 雾霾蓝"]],
  ["zhihu", "知乎 / 小红书文案", "自动转换排版 · 一键复制", ["知乎标准排版自动转换 · 一键复制", "小红书文案自动分段 · 表情 · 标签"]],
  ["xhs-pic", "小红书 · 图文", "遵照小红书固定比例 · 多张成组导出", ["书笺优雅书笺 · 简净", "书函暖墨书卷 · 成组", "手账温馨治愈 · 成组"]],
];

const SETTINGS_LABELS: [string, string, string[]][] = [
  ["word", "word-standard", ["标题字体", "正文字体", "标题字号", "正文字号", "行距", "段距", "首行缩进", "页码"]],
  ["word", "word-custom", ["标题字体", "正文字体", "标题字号", "正文字号", "行距", "段距", "首行缩进", "页边距", "页码", "页眉文字", "页脚文字"]],
  ["pdf", "pdf-basic", ["分页方式", "插入目录", "页码"]],
  ["pdf", "pdf-standard", ["主题", "封面页", "页眉文字", "页脚文字", "分页方式", "页码", "插入目录"]],
  ["basic", "html-standard", ["主题"]],
  ["mp-long", "long-dark", ["字体", "主题", "标题对齐", "字数 / 阅读时长提示", "作者署名"]],
  ["xhs-pic", "xhs-cream", ["字体", "主题", "比例", "标题字号", "标题对齐", "行间距", "段间距", "首行缩进", "字数 / 阅读时长提示", "作者署名"]],
  ["xhs-pic", "xhs-mag", ["字体", "比例", "主题", "行间距", "段间距", "首行缩进", "封面印章字", "封面附语", "页脚文字", "字数 / 阅读时长提示", "作者署名"]],
  ["xhs-pic", "xhs-note", ["字体", "比例", "主题", "行间距", "段间距", "首行缩进", "封面花苞字", "封面附语", "页脚文字", "字数 / 阅读时长提示", "作者署名"]],
];

describe("the export panel", () => {
  let app: App;
  before(async () => {
    app = await launchApp({ vault: { "稿子.md": CHAPTERS }, prepare: withSession });
    await waitForDocument(app);
    await openPanel(app);
  });
  after(async () => app?.close());

  it("shows every section with its header and cards, and the document's counts", async () => {
    assert.equal(await text(app, ".xp-nav-title"), "导出类型");
    for (const [section, title, description, cards] of SECTION_HEADERS) {
      await click(app, `[data-section="${section}"]`);
      assert.equal(await text(app, ".xp-title"), title);
      assert.equal(await text(app, ".xp-desc"), description);
      assert.deepEqual(await texts(app, ".xp-card"), cards);
    }
    assert.match((await text(app, ".xp-doc")) ?? "", /^稿子\d+ 字 · \d+ 段$/);
    await click(app, '[data-section="word"]');
    assert.equal(await footer(app), "已选：— 请选择一个模板");
    await screenshot(app, "export-word");
  });

  it("shows each card's settings", async () => {
    for (const [section, card, labels] of SETTINGS_LABELS) {
      await choose(app, section, card);
      assert.deepEqual(await texts(app, ".xp-settings .xp-group-body > .xp-row > .xp-label"), labels, card);
    }
    await choose(app, "basic", "html-basic");
    assert.equal(await text(app, ".xp-card-note"), "基础版套用当前编辑器主题，无需设置。");
    await choose(app, "pdf", "pdf-standard");
    await screenshot(app, "export-pdf-standard");
  });

  it("picks a system font for the Word template from the searchable font list", async () => {
    await choose(app, "word", "word-custom");
    await click(app, ".xp-font-current");
    await app.browser.waitUntil(async () => (await texts(app, ".xp-font-item")).length > 1, {
      timeout: 20000,
      timeoutMsg: "the system fonts were never listed",
    });
    await (await app.browser.$('input[placeholder="搜索系统字体"]')).setValue("noto");
    const shown = await texts(app, ".xp-font-item");
    assert.equal(shown[0], "黑体（跟随预设）");
    assert.ok(shown.length > 1 && shown.slice(1).every((name) => name.toLowerCase().includes("noto")), JSON.stringify(shown));
    await screenshot(app, "export-font-list");
    await click(app, ".xp-font-item:nth-child(2)");
    assert.equal(await text(app, ".xp-font-current"), shown[1]);
  });

  it("saves an HTML file where the save dialog says", async () => {
    const target = join(app.dirs.home, "exported.html");
    await choose(app, "basic", "html-standard");
    await pressAction(app);
    await answerSaveDialog(target);
    await waitForFooter(app, "已保存");
    const html = readFileSync(target, "utf8");
    assert.match(html, /^<!DOCTYPE html>/);
    assert.match(html, /<h1 id="第一章-春">第一章 春<\/h1>/);
    assert.match(html, /src="data:image\/png;base64,/);
    assert.match(html, /class="katex-display"/);
    await screenshot(app, "export-html-saved");
  });

  it("prints a PDF file where the save dialog says", async () => {
    const target = join(app.dirs.home, "exported.pdf");
    await choose(app, "pdf", "pdf-basic");
    await pressAction(app);
    await answerSaveDialog(target);
    await waitForFooter(app, "已保存", 90000);
    const info = execFileSync("pdfinfo", [target], { encoding: "utf8" });
    assert.match(info, /Page size:.*\(A4\)/);
    assert.match(execFileSync("pdftotext", [target, "-"], { encoding: "utf8" }), /第二章 夏/);
  });

  it("leaves the footer as it was when the save dialog is cancelled", async () => {
    await choose(app, "pdf", "pdf-standard");
    await pressAction(app);
    await answerSaveDialog(null);
    await app.browser.pause(500);
    assert.equal(await footer(app), "已选：标准版 · 品牌排版 · 进阶");
    assert.equal(existsSync(join(app.dirs.home, "稿子.pdf")), false);
  });

  it("reopens on the Word section, each section keeping the card chosen before", async () => {
    await choose(app, "word", "word-custom");
    await app.browser.keys("Escape");
    await app.browser.waitUntil(() => app.browser.execute(() => document.querySelector(".xp-dialog") === null), { timeout: 5000 });
    await openPanel(app);
    assert.equal(await text(app, ".xp-title"), "Word · 文学 / 论文");
    const chosen: Record<string, string> = { word: "word-custom", pdf: "pdf-standard", basic: "html-standard", "mp-long": "long-dark", "xhs-pic": "xhs-note" };
    for (const [section, card] of Object.entries(chosen)) {
      await click(app, `[data-section="${section}"]`);
      assert.deepEqual(await app.browser.execute(() => [...document.querySelectorAll(".xp-card.chosen")].map((c) => (c as HTMLElement).dataset.card)), [card]);
    }
  });

  it("draws the preview 250 ms after a change, showing the newest settings", async () => {
    await choose(app, "basic", "html-standard");
    // Two theme changes 100 ms apart; the frame is watched from inside the page at every frame.
    const seen = await app.browser.executeAsync((done: (r: { at: number; paper: string }[]) => void) => {
      const papers: Record<string, string> = { "#F4EFE6": "warm", "#ECEEF0": "cool", "#1C1A17": "night" };
      const log: { at: number; paper: string }[] = [];
      const pill = (label: string) =>
        [...document.querySelectorAll<HTMLElement>(".xp-settings .xp-pill")].find((p) => p.textContent?.includes(label))!;
      const paper = () => {
        const html = document.querySelector("iframe")?.contentDocument?.documentElement.innerHTML ?? "";
        return Object.entries(papers).find(([color]) => html.includes(`html{background:${color}}`))?.[1] ?? "none";
      };
      const start = performance.now();
      let last = paper();
      const watch = () => {
        const now = paper();
        if (now !== last) log.push({ at: performance.now() - start, paper: (last = now) });
        if (now === "night" || performance.now() - start > 10000) done(log);
        else requestAnimationFrame(watch);
      };
      pill("冷素").click();
      setTimeout(() => pill("深夜").click(), 100);
      requestAnimationFrame(watch);
    });
    assert.equal(seen[seen.length - 1]?.paper, "night");
    assert.ok(seen.every((change) => change.paper !== "cool"), JSON.stringify(seen));
    assert.ok(seen[0].at >= 350, `drawn ${seen[0].at} ms after the first change`);
    await screenshot(app, "export-html-preview");
  });
});

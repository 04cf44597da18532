// The clipboard exports in the real application: each article look, the Zhihu HTML and the
// Xiaohongshu text copied from the export panel and read back from outside the program with
// xclip, as another program pasting them would; and the bridge's clipboard formats.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { App, freePort, launchApp } from "../lib/app.ts";
import { screenshot } from "../lib/page.ts";
import { CHAPTERS, waitForDocument, withSession } from "./export-fixtures.ts";

const text = (app: App, selector: string) =>
  app.browser.execute((s: string) => document.querySelector(s)?.textContent ?? null, selector);
const click = async (app: App, selector: string) => (await app.browser.$(selector)).click();
const footer = (app: App) => text(app, ".xp-status");

/** The desktop clipboard as a pasting program sees it. */
const clipboard = (target: string) => execFileSync("xclip", ["-selection", "clipboard", "-t", target, "-o"], { encoding: "utf8" });
const targets = () => clipboard("TARGETS").split("\n").filter(Boolean);

const FORMULA = "$$\\int_0^1 x^2\\,dx = \\frac{1}{3}$$";

async function openPanel(app: App): Promise<void> {
  // The panel's module loads once the page is idle, which takes a while on a loaded machine.
  await app.browser.waitUntil(() => app.browser.execute(() => document.querySelector(".export-slot") !== null), {
    timeout: 90000,
    timeoutMsg: "the export panel's module never loaded",
  });
  await click(app, ".title-btn=导出");
  // The panel shows itself on the next animation frame, which WebKit under Xvfb may hold back until
  // something asks it to draw.
  await app.browser.takeScreenshot();
  await app.browser.waitUntil(() => app.browser.execute(() => document.querySelector(".xp-overlay.open .xp-dialog") !== null), {
    timeout: 30000,
    timeoutMsg: "the export panel did not open",
  });
}

/** Chooses the card, presses "复制" and waits for "已复制". */
async function copy(app: App, section: string, card: string): Promise<void> {
  await click(app, `[data-section="${section}"]`);
  await click(app, `[data-card="${card}"]`);
  await app.browser.waitUntil(async () => ((await footer(app)) ?? "").startsWith("已选："), {
    timeout: 10000,
    timeoutMsg: "an earlier message stayed in the footer",
  });
  assert.equal(await text(app, ".xp-action"), "复制");
  await click(app, ".xp-action");
  await app.browser.waitUntil(async () => (await footer(app)) === "已复制", { timeout: 30000, timeoutMsg: `${card} was not copied` });
}

// A colour only that look uses, so each read shows the newest copy.
const LOOK_COLOURS: [string, string][] = [
  ["mp-classic", "border-bottom:3px double #3D2B1F"],
  ["mp-elegant", "background:#B5503C"],
  ["mp-magazine", "color:#E8552D;font-size:22px;font-weight:800;margin-right:10px\">01</span>"],
  ["mp-terminal", "background:#15171C"],
  ["mp-muji", "border-bottom:1px solid #D8DEE3"],
];

describe("clipboard exports", () => {
  let app: App;
  before(async () => {
    app = await launchApp({ vault: { "稿子.md": CHAPTERS }, prepare: withSession });
    await waitForDocument(app);
    await openPanel(app);
  });
  after(async () => app?.close());

  it("shows an article look's preview on its page", async () => {
    await click(app, '[data-section="mp"]');
    await click(app, '[data-card="mp-elegant"]');
    await app.browser.waitUntil(
      () => app.browser.execute(() => document.querySelector("iframe")?.contentDocument?.body?.innerHTML.includes("#B5503C") ?? false),
      { timeout: 20000, timeoutMsg: "the article preview was not drawn" },
    );
    assert.equal(await text(app, ".xp-preview-hint"), "仅预览开头 · 完整内容请复制");
    await screenshot(app, "export-clipboard-preview");
  });

  for (const [look, colour] of LOOK_COLOURS) {
    it(`copies the ${look} article as styled HTML with a plain-text alternative`, async () => {
      await copy(app, "mp", look);
      assert.ok(targets().includes("text/html"), targets().join(" "));
      const html = clipboard("text/html");
      assert.ok(html.includes(colour), `${look}: ${html.slice(0, 400)}`);
      assert.match(html, /<h1 style="[^"]*font-family:'PingFang SC'/);
      assert.doesNotMatch(html, /<style|<script|\sclass=|\sid=/);
      assert.ok(html.includes(FORMULA));
      assert.ok(html.includes("$E=mc^2$"));
      assert.match(html, /<img [^>]*src="data:image\/png;base64,/);
      const plain = clipboard("UTF8_STRING");
      assert.match(plain, /第一章 春/);
      assert.ok(plain.includes("$E=mc^2$"));
      assert.doesNotMatch(plain, /</);
    });
  }

  it("copies the Zhihu HTML without styles", async () => {
    await copy(app, "zhihu", "zhihu");
    const html = clipboard("text/html");
    assert.match(html, /<h1>第一章 春<\/h1>/);
    assert.doesNotMatch(html, /\sstyle=|\sclass=|\sid=/);
    assert.ok(html.includes(`<p>${FORMULA}</p>`));
    assert.match(clipboard("UTF8_STRING"), /^第一章 春\n\n清晨的雾气还没有散去，\$E=mc\^2\$ 写在黑板上\[1\]。/);
  });

  it("copies the Xiaohongshu text as plain text only", async () => {
    await copy(app, "zhihu", "xhs-text");
    assert.ok(!targets().includes("text/html"), targets().join(" "));
    assert.equal(
      clipboard("UTF8_STRING"),
      "第一章 春\n\n清晨的雾气还没有散去，[E=mc^2] 写在黑板上。\n\n[公式]\n\n✨ 一节\n\n田野里的人们开始劳作。\n\n第二章 夏\n\n午后的蝉鸣。\n\n#标签1 #标签2 #标签3",
    );
    await screenshot(app, "export-clipboard-copied");
  });
});

describe("the bridge's clipboard formats", () => {
  let app: App;
  let base: string;
  let token: string;
  before(async () => {
    app = await launchApp({ vault: { "稿子.md": CHAPTERS }, prepare: withSession });
    await waitForDocument(app);
    const port = await freePort();
    await app.call("mcp_bridge_start", { port });
    base = `http://127.0.0.1:${port}`;
    token = readFileSync(join(app.dirs.dataHome, "Velmar/mcp-token"), "utf8").trim();
  });
  after(async () => {
    await app?.call("mcp_bridge_stop").catch(() => {});
    await app?.close();
  });

  const FORMATS: [string, string, (content: string) => void][] = [
    ["mp", "text/html", (c) => assert.ok(c.includes("border-bottom:3px double #3D2B1F") && c.includes(FORMULA), c.slice(0, 300))],
    ["zhihu", "text/html", (c) => assert.match(c, /^<h1>第一章 春<\/h1>/)],
    ["xhs-text", "text/plain", (c) => assert.match(c, /^第一章 春\n\n[\s\S]*\n\n#标签1 #标签2 #标签3$/)],
  ];
  for (const [format, mimeType, check] of FORMATS) {
    it(`answers the ${format} content in the response`, async () => {
      const res = await fetch(`${base}/export`, {
        method: "POST",
        headers: { "X-Velmar-Token": token, "Content-Type": "application/json" },
        body: JSON.stringify({ path: "稿子.md", format, vault: null, preset: { kind: "default" }, dest: "clipboard" }),
      });
      assert.equal(res.status, 200);
      const json = (await res.json()) as { ok: boolean; content: string; mimeType: string };
      assert.equal(json.ok, true);
      assert.equal(json.mimeType, mimeType);
      check(json.content);
    });
  }
});

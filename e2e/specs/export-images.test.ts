// Long images and picture cards in the real application: PNG and ZIP files saved through the
// native save dialog and through the bridge, opened and measured outside the app.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, writeFileSync } from "node:fs";
import { basename, join } from "node:path";
import { App, launchApp, repoRoot } from "../lib/app.ts";
import { startBridge, type BridgeCall } from "../lib/bridge.ts";
import { answerSaveDialog, choose, click, openPanel, pressAction, text, texts, waitForFooter } from "../lib/exportPanel.ts";
import { screenshot, sessionOn, SHOTS } from "../lib/page.ts";

const SENTENCES = [
  "清晨的雾气还没有散去，村口的老槐树下已经聚了几个挑水的人。",
  "河面上浮着一层薄薄的白烟，远处的山只露出一道淡青色的轮廓。",
  "母亲把昨夜泡好的豆子倒进石磨，一圈一圈地推，豆浆顺着磨槽慢慢流下来。",
  "我坐在门槛上读一本旧书，书页发黄，边角被翻得起了毛。",
  "风从田埂那头吹过来，带着泥土和青草的气味，也带来了布谷鸟的叫声。",
  "父亲说今年的雨水足，秧苗长得齐整，秋天该有个好收成。",
];

/** `count` paragraphs of about `length` characters each, the sentences taken in turn. */
function paragraphs(count: number, length: number, from = 0): string[] {
  const out: string[] = [];
  let n = from;
  for (let i = 0; i < count; i++) {
    let p = "";
    while (p.length < length) p += SENTENCES[n++ % SENTENCES.length];
    out.push(p);
  }
  return out;
}

// About five cards: headings, a numbered list, a quote, a table, a vault picture and a paragraph
// long enough to run over a card's edge.
const NOTES = [
  "# 春日札记",
  ...paragraphs(3, 90),
  "## 二、田野",
  ...paragraphs(2, 120, 2),
  "1. 翻地\n2. 播种\n3. 浇水",
  "> 一年之计在于春，一日之计在于晨。",
  "| 节气 | 农事 |\n| --- | --- |\n| 清明 | 种瓜点豆 |\n| 谷雨 | 插秧 |",
  "![](pics/green.png)",
  ...paragraphs(1, 700, 4),
  "### 小结",
  ...paragraphs(2, 100, 1),
].join("\n\n");

const SHORT = "春天来了。";
const LONG = ["# 长稿", ...paragraphs(45, 200)].join("\n\n");

// A 4 x 4 green PNG.
const GREEN_PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEklEQVR4nGNgYGBgYGBgYPj/HwAHAAH/Xbs8PgAAAABJRU5ErkJggg==",
  "base64",
);

interface Picture {
  name: string;
  width: number;
  height: number;
  stddev: number;
}

/** Size and grey-level spread of each PNG, or of each entry of a ZIP. */
function pictures(path: string): Picture[] {
  const [facts] = JSON.parse(execFileSync("/usr/bin/python3", [join(repoRoot, "e2e/lib/png-facts.py"), path], { encoding: "utf8" }));
  return facts.entries ?? [facts];
}

/** Keeps a copy next to the screenshots, to be looked at. */
function keep(path: string, name = basename(path)): void {
  mkdirSync(SHOTS, { recursive: true });
  copyFileSync(path, join(SHOTS, name));
}

function assertDrawn(picture: Picture, width: number, height: number | [number, number]): void {
  assert.equal(picture.width, width, picture.name);
  if (typeof height === "number") assert.equal(picture.height, height, picture.name);
  else assert.ok(picture.height >= height[0] && picture.height <= height[1], `${picture.name}: ${picture.height}`);
  // Text on paper: a blank or one-colour picture has almost no spread.
  assert.ok(picture.stddev > 8, `${picture.name} looks blank (stddev ${picture.stddev})`);
}

async function openDocument(app: App, name: string, marker: string): Promise<void> {
  await app.browser.keys("Escape");
  await click(app, `.sb-article[data-path$="${name}"]`);
  await app.browser.waitUntil(
    async () => (await app.browser.execute(() => document.querySelector(".editor-panel .ProseMirror")?.textContent ?? "")).includes(marker),
    { timeout: 20000, timeoutMsg: `${name} was not opened` },
  );
  await openPanel(app);
}

/** Exports the chosen card into `name` in the home folder; the path of the file. */
async function exportTo(app: App, section: string, card: string, name: string): Promise<string> {
  const target = join(app.dirs.home, name);
  await choose(app, section, card);
  await pressAction(app);
  await answerSaveDialog(target);
  await waitForFooter(app, "已保存", 180000);
  return target;
}

describe("long images and picture cards", () => {
  let app: App;
  before(async () => {
    app = await launchApp({
      vault: { "札记.md": NOTES, "短句.md": SHORT, "长稿.md": LONG },
      prepare: (dirs) => {
        sessionOn("札记.md")(dirs);
        mkdirSync(join(dirs.vault, "pics"), { recursive: true });
        writeFileSync(join(dirs.vault, "pics/green.png"), GREEN_PNG);
      },
    });
    await app.browser.waitUntil(
      async () => (await app.browser.execute(() => document.querySelector(".editor-panel .ProseMirror")?.textContent ?? "")).includes("春日札记"),
      { timeout: 90000, timeoutMsg: "the document was not shown" },
    );
    await openPanel(app);
  });
  after(async () => app?.close());

  it("saves both long images 1600 px wide, as tall as the document", async () => {
    for (const card of ["long-paper", "long-dark"]) {
      const path = await exportTo(app, "mp-long", card, `${card}.png`);
      keep(path);
      const [picture] = pictures(path);
      assertDrawn(picture, 1600, [8000, 32000]);
    }
    await screenshot(app, "export-long-dark");
  });

  it("saves a set of cards as a ZIP of numbered PNGs, 1080 by 1440 px", async () => {
    for (const card of ["xhs-cream", "xhs-mag", "xhs-note"]) {
      const path = await exportTo(app, "xhs-pic", card, `${card}.zip`);
      const entries = pictures(path);
      assert.ok(entries.length >= 4 && entries.length < 15, `${card}: ${entries.length} cards`);
      assert.deepEqual(
        entries.map((e) => e.name),
        entries.map((_, i) => `${String(i + 1).padStart(2, "0")}.png`),
      );
      for (const entry of entries) assertDrawn(entry, 1080, 1440);
      execFileSync("/usr/bin/python3", ["-m", "zipfile", "-e", path, join(SHOTS, card)]);
    }
  });

  it("previews the cards as numbered thumbnails", async () => {
    await choose(app, "xhs-pic", "xhs-mag");
    await app.browser.waitUntil(async () => (await texts(app, ".xp-page figcaption")).length > 1, {
      timeout: 60000,
      timeoutMsg: "no card thumbnails were shown",
    });
    const captions = await texts(app, ".xp-page figcaption");
    assert.equal(await text(app, ".xp-preview-caption"), `${captions.length} 张`);
    assert.deepEqual(captions, captions.map((_, i) => `${i + 1} / ${captions.length}`));
    await screenshot(app, "export-cards-preview");
  });

  it("saves a single card as a PNG", async () => {
    await openDocument(app, "短句.md", "春天来了");
    const path = await exportTo(app, "xhs-pic", "xhs-cream", "one.png");
    keep(path, "xhs-cream-one.png");
    const [picture] = pictures(path);
    assert.equal(picture.width, 1080);
    assert.equal(picture.height, 1440);
  });

  it("stops at 15 cards and says the limit was reached", async () => {
    await openDocument(app, "长稿.md", "长稿");
    await choose(app, "xhs-pic", "xhs-cream");
    await app.browser.waitUntil(async () => (await text(app, ".xp-preview-caption")) === "15 张（已达上限）", {
      timeout: 120000,
      timeoutMsg: "the preview never reached the limit",
    });
    await screenshot(app, "export-cards-limit");
    const entries = pictures(await exportTo(app, "xhs-pic", "xhs-cream", "limit.zip"));
    assert.equal(entries.length, 15);
    assert.equal(entries[14].name, "15.png");
  });

  describe("through the bridge", () => {
    let call: BridgeCall;
    before(async () => {
      call = await startBridge(app);
    });
    after(async () => app?.call("mcp_bridge_stop").catch(() => {}));

    const exportRequest = (path: string, format: string) =>
      call("POST", "/export", { path, format, vault: null, preset: { kind: "default" } });

    it("writes the long image of a document", async () => {
      const { status, json } = await exportRequest("札记.md", "longimg");
      assert.equal(status, 200);
      const expected = join(app.dirs.vault, ".exports/札记.png");
      assert.deepEqual(json, { ok: true, outputPath: expected });
      assertDrawn(pictures(expected)[0], 1600, [8000, 32000]);
    });

    it("writes the cards of a document as a ZIP, or one card as a PNG", async () => {
      const many = await exportRequest("札记.md", "xhs-pic");
      assert.equal(many.status, 200);
      const zip = join(app.dirs.vault, ".exports/札记.zip");
      const entries = pictures(zip);
      assert.deepEqual(many.json, { ok: true, outputPath: zip, count: entries.length });
      assert.ok(entries.length > 1);
      for (const entry of entries) assertDrawn(entry, 1080, 1440);

      const one = await exportRequest("短句.md", "xhs-pic");
      const png = join(app.dirs.vault, ".exports/短句.png");
      assert.deepEqual(one.json, { ok: true, outputPath: png });
      assert.deepEqual([pictures(png)[0].width, pictures(png)[0].height], [1080, 1440]);
    });
  });
});

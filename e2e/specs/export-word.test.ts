// Word documents from the running application: both Word cards saved through the native save dialog,
// and the bridge's word format written into the vault's exports folder, each file read back by
// python-docx.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { App, freePort, launchApp, repoRoot } from "../lib/app.ts";
import { answerSaveDialog, choose, click, footer, openPanel, pressAction, waitForFooter } from "../lib/exportPanel.ts";
import { screenshot } from "../lib/page.ts";
import { CHAPTERS, waitForDocument, withSession } from "./export-fixtures.ts";

interface Paragraph {
  style: string | null;
  text: string;
  firstLineIndent: number | null;
  lineSpacing: number | null;
  hasMath: boolean;
  imageExtents: number[][];
}
interface Dump {
  body: Paragraph[];
  styles: Record<string, { font: string | null; size: number | null }>;
  defaultFont: string;
  defaultSize: number;
  header: string[] | null;
  footer: string[] | null;
}

/** The file as python-docx reads it (Debian's interpreter, which has the module). */
const readDocx = (path: string): Dump =>
  JSON.parse(execFileSync("/usr/bin/python3", [join(repoRoot, "web/test/word/docxDump.py"), path], { encoding: "utf8" })) as Dump;

/** Types into the text field of the settings row with this label, as React sees typing. */
async function fillRow(app: App, label: string, value: string): Promise<void> {
  await app.browser.execute(
    (label: string, value: string) => {
      const row = [...document.querySelectorAll(".xp-row")].find((r) => r.querySelector(".xp-label")?.textContent === label)!;
      const input = row.querySelector("input") as HTMLInputElement;
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, value);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    },
    label,
    value,
  );
}

describe("Word export", () => {
  let app: App;
  before(async () => {
    app = await launchApp({ vault: { "稿子.md": CHAPTERS }, prepare: withSession });
    await waitForDocument(app);
  });
  after(async () => {
    await app?.call("mcp_bridge_stop").catch(() => {});
    await app?.close();
  });

  it("saves the standard card where the save dialog says, with the chosen sizes and the submission lines", async () => {
    await openPanel(app);
    await choose(app, "word", "word-standard");
    await click(app, "button.xp-pill=小三");
    await click(app, 'button[aria-label="补全投稿信息"]');
    await fillRow(app, "作者", "林间");
    await screenshot(app, "export-word-standard");
    const target = join(app.dirs.home, "standard.docx");
    await pressAction(app);
    await answerSaveDialog(target);
    await waitForFooter(app, "已保存");
    const doc = readDocx(target);
    assert.deepEqual([doc.defaultFont, doc.defaultSize], ["宋体", 12]);
    assert.deepEqual(doc.styles.Heading1, { ...doc.styles.Heading1, font: "黑体", size: 15 });
    const texts = doc.body.map((p) => p.text);
    assert.deepEqual(texts.slice(0, 3), ["第一章 春", "作者：林间", "体裁：短篇"]);
    assert.match(texts[3], /^字数：\d/);
    const first = doc.body.find((p) => p.text.startsWith("清晨"))!;
    assert.equal(first.firstLineIndent, 24);
    assert.equal(first.lineSpacing, 18);
    assert.ok(first.hasMath, "the inline formula is Word math");
    assert.ok(doc.body.some((p) => p.imageExtents.length === 1), "the vault image is embedded");
    assert.ok(texts.includes("[1] 质能关系。"));
    assert.deepEqual(doc.footer, ["—  —"]);
  });

  it("saves the custom card with its fonts, sizes and header", async () => {
    await choose(app, "word", "word-custom");
    await click(app, "button.xp-pill=五号");
    await fillRow(app, "页眉文字", "审稿用");
    await screenshot(app, "export-word-custom");
    const target = join(app.dirs.home, "custom.docx");
    await pressAction(app);
    await answerSaveDialog(target);
    await waitForFooter(app, "已保存");
    const doc = readDocx(target);
    assert.deepEqual([doc.defaultFont, doc.defaultSize], ["宋体", 10.5]);
    assert.equal(doc.styles.Heading1.font, "黑体");
    assert.deepEqual(doc.header, ["审稿用"]);
    assert.equal(doc.body.find((p) => p.text.startsWith("清晨"))!.lineSpacing, 20);
  });

  it("writes nothing when the save dialog is cancelled", async () => {
    await pressAction(app);
    await answerSaveDialog(null);
    await app.browser.pause(500);
    assert.equal(await footer(app), "已选：自定义 · 字体 · 字号 · 行距可调");
    assert.equal(existsSync(join(app.dirs.home, "稿子.docx")), false);
    await app.browser.keys("Escape");
  });

  it("writes <base>.docx for the bridge, taking only well-typed settings", async () => {
    const port = await freePort();
    await app.call("mcp_bridge_start", { port });
    const token = readFileSync(join(app.dirs.dataHome, "Velmar/mcp-token"), "utf8").trim();
    const settings = { titleFontSizePt: "20", bodyFontSizePt: 10.5, pageNumbers: false };
    const res = await fetch(`http://127.0.0.1:${port}/export`, {
      method: "POST",
      headers: { "X-Velmar-Token": token, "Content-Type": "application/json" },
      body: JSON.stringify({ path: "稿子.md", format: "word", vault: null, preset: { kind: "inline", settings } }),
    });
    const expected = join(app.dirs.vault, ".exports/稿子.docx");
    assert.deepEqual(await res.json(), { ok: true, outputPath: expected });
    const doc = readDocx(expected);
    assert.equal(doc.styles.Heading1.size, 16);
    assert.equal(doc.defaultSize, 10.5);
    assert.equal(doc.footer, null);
    assert.equal(doc.body[0].text, "第一章 春");
  });
});

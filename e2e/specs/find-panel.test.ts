// The find and replace panel in the real application: document search, jumping, replacing with
// undo, vault search and vault-wide replacement.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { App, launchApp, repoRoot, withSession } from "../lib/app.ts";

const shots = join(repoRoot, "build/e2e-shots");
mkdirSync(shots, { recursive: true });

const files = {
  "a.md": "# 第一章\n\nab ab\n\nabc\n",
  "notes/b.md": "第一行\n\n清晨 abc 雾气\n",
  "c.md": "只有这里有独有词。\n",
};

const text = (app: App, selector: string) =>
  app.browser.execute((s: string) => document.querySelector(s)?.textContent ?? "", selector);
const editorText = (app: App) => text(app, ".editor-panel.focused .ProseMirror");
const summary = (app: App) => text(app, ".find-summary");
const onDisk = (app: App, rel: string) => readFileSync(join(app.dirs.vault, rel), "utf8");

async function until(app: App, check: () => Promise<boolean>, what: string) {
  await app.browser.waitUntil(check, { timeout: 10000, timeoutMsg: what });
}

/** Replaces the search field's text as typed keys, so every keystroke runs the query. */
async function search(app: App, query: string) {
  const clear = await app.browser.$(".find-clear");
  if (await clear.isExisting()) await clear.click();
  await (await app.browser.$(".find-input")).click();
  await app.browser.keys(query.split(""));
}

async function toggle(app: App, label: string) {
  const sw = await app.browser.$(`//label[contains(@class,"find-switch")][span[text()="${label}"]]`);
  await sw.click();
}

async function clickButton(app: App, label: string) {
  await (await app.browser.$(`//button[normalize-space()="${label}"]`)).click();
}

const selected = (app: App) => app.browser.execute(() => window.getSelection()?.toString() ?? "");

describe("the find panel", () => {
  let app: App;
  before(async () => {
    app = await launchApp({ vault: files, prepare: withSession });
    await until(app, async () => (await editorText(app)).includes("ab ab"), "a.md was not restored");
    await (await app.browser.$(".editor-panel .ProseMirror p")).click();
    await app.browser.keys(["Control", "f"]);
    await until(
      app,
      () => app.browser.execute(() => document.activeElement?.classList.contains("find-input") ?? false),
      "Ctrl+F did not focus the search field",
    );
  });
  after(() => app?.close());

  it("lists one row per text run with every occurrence marked, and highlights the editor", async () => {
    await search(app, "ab");
    await until(app, async () => (await summary(app)) === "2 处匹配", "no summary");
    const rows = await app.browser.execute(() =>
      [...document.querySelectorAll(".find-row")].map((r) => [r.textContent, r.querySelectorAll("mark").length]),
    );
    assert.deepEqual(rows, [
      ["ab ab", 2],
      ["abc", 1],
    ]);
    const marks = () =>
      app.browser.execute(() =>
        [...document.querySelectorAll(".ProseMirror .search-match")].map((m) => [m.textContent, m.classList.contains("search-match-active")]),
      );
    await until(app, async () => (await marks()).length === 2, "the editor shows no highlights");
    assert.deepEqual(await marks(), [
      ["ab", true],
      ["ab", false],
    ]);
    await app.browser.saveScreenshot(join(shots, "find-document.png"));
  });

  it("reads slash queries as regular expressions; one that does not compile finds nothing quietly", async () => {
    await search(app, "/a.c/");
    await until(app, async () => (await summary(app)) === "1 处匹配", "/a.c/ did not find abc");
    assert.equal(await text(app, ".find-row mark"), "abc");
    await search(app, "/a(/");
    await until(app, async () => (await summary(app)) === "无匹配结果", "/a(/ should find nothing");
    assert.equal(await text(app, ".toast"), "");
  });

  it("fuzzy ac spans abc, and a click on a row selects the match in the editor", async () => {
    await toggle(app, "近似匹配");
    await search(app, "ac");
    await until(app, async () => (await summary(app)) === "1 处匹配", "fuzzy ac found nothing");
    assert.equal(await text(app, ".find-row mark"), "abc");
    await (await app.browser.$(".find-row")).click();
    await until(app, async () => (await selected(app)) === "abc", "the match was not selected");
    await toggle(app, "近似匹配");
  });

  it("replaces all matches in one step that one Ctrl+Z undoes, and replaces one at a time", async () => {
    await search(app, "ab");
    await until(app, async () => (await summary(app)) === "2 处匹配", "no matches");
    await clickButton(app, "替换");
    await (await app.browser.$('input[placeholder="替换为…"]')).setValue("甲");
    await clickButton(app, "全部替换");
    await until(app, async () => (await editorText(app)).includes("甲 甲甲c"), "not everything was replaced");
    assert.equal(await summary(app), "无匹配结果");
    await (await app.browser.$(".editor-panel .ProseMirror p")).click();
    await app.browser.keys(["Control", "z"]);
    await until(app, async () => (await editorText(app)).includes("ab ababc"), "one undo did not bring the text back");
    await until(app, async () => (await summary(app)) === "2 处匹配", "highlights did not follow the undo");
    await clickButton(app, "替换此条");
    await until(app, async () => (await editorText(app)).includes("甲 ababc"), "replace this did not replace the first");
    await (await app.browser.$(".editor-panel .ProseMirror p")).click();
    await app.browser.keys(["Control", "z"]);
    await until(app, async () => (await editorText(app)).includes("ab ababc"), "undo");
  });

  it("re-runs the query when the scope switches, and groups vault hits per file", async () => {
    await search(app, "ab");
    await until(app, async () => (await summary(app)) === "2 处匹配", "document mode");
    await toggle(app, "搜索当前书架");
    await until(app, async () => (await summary(app)) === "2 个文件 · 3 处匹配", "vault mode did not search the vault");
    const groups = await app.browser.execute(() =>
      [...document.querySelectorAll(".find-group-head")].map((g) => g.textContent),
    );
    assert.deepEqual(groups.sort(), ["a.md2 处", "notes/b.md1 处"]);
    await app.browser.saveScreenshot(join(shots, "find-vault.png"));
    await toggle(app, "搜索当前书架");
    await until(app, async () => (await summary(app)) === "2 处匹配", "back in document mode");
  });

  it("opens a hit in a closed file and selects its match", async () => {
    await toggle(app, "搜索当前书架");
    await search(app, "雾气");
    await until(app, async () => (await summary(app)) === "1 个文件 · 1 处匹配", "no vault hit");
    await (await app.browser.$(".find-group .find-row")).click();
    await until(app, async () => (await editorText(app)).includes("清晨 abc 雾气"), "b.md did not open");
    await until(app, async () => (await selected(app)) === "雾气", "the hit was not selected");
    await app.browser.saveScreenshot(join(shots, "find-vault-jump.png"));
  });

  it("replaces across the vault after confirmation, even with no match in the focused document", async () => {
    await search(app, "独有词");
    await until(app, async () => (await summary(app)) === "1 个文件 · 1 处匹配", "no vault hit");
    await (await app.browser.$('input[placeholder="替换为…"]')).setValue("新词");
    await clickButton(app, "全部替换");
    const dialog = await app.browser.$('[role="dialog"]');
    await dialog.waitForExist({ timeout: 5000 });
    assert.equal(await text(app, ".dialog-title"), "确认全部替换");
    assert.equal(await text(app, ".dialog-body"), "将在 1 个文件 中替换 1 处匹配项。此操作不可撤销。");
    assert.deepEqual(
      await app.browser.execute(() => [...document.querySelectorAll(".dialog-body b")].map((b) => b.textContent)),
      ["1 个文件", "1 处"],
    );
    await app.browser.saveScreenshot(join(shots, "find-vault-confirm.png"));
    await clickButton(app, "确认");
    await until(app, async () => onDisk(app, "c.md") === "只有这里有新词。\n", "c.md was not rewritten");
    await until(app, async () => (await summary(app)) === "无匹配结果", "the vault was not searched again");
  });

  it("reloads an open clean document the vault replacement changed", async () => {
    await search(app, "雾气");
    await until(app, async () => (await summary(app)) === "1 个文件 · 1 处匹配", "no vault hit");
    await (await app.browser.$('input[placeholder="替换为…"]')).setValue("晨光");
    await clickButton(app, "全部替换");
    await clickButton(app, "确认");
    await until(app, async () => onDisk(app, "notes/b.md") === "第一行\n\n清晨 abc 晨光\n", "b.md was not rewritten");
    await until(app, async () => (await editorText(app)).includes("清晨 abc 晨光"), "the open document was not reloaded");
  });
});

// The right-click insert menu, the link box and what they insert, in the real application.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import type { App } from "../lib/app.ts";
import { launchOnDocument, rightClickAfter, rightClickText, selectWithMouse, pressKey, typeText, waitForDisk } from "../lib/editor.ts";
import { editorText, screenshot } from "../lib/page.ts";

const text = "# 菜单\n\n第一段文字。\n\n第二段文字。\n\n表格放这里\n";

async function menuItem(app: App, label: string) {
  const item = await app.browser.$(`//*[contains(@class,"pm-menu-item")][normalize-space(.)="${label}"]`);
  await item.waitForDisplayed({ timeout: 5000 });
  return item;
}

/** Right-click after the end of `after`, then the menu item. */
async function chooseFromMenu(app: App, after: string, label: string): Promise<void> {
  await rightClickAfter(app, after);
  await (await menuItem(app, label)).click();
}

/** The element's middle is its own to the pointer: nothing covers or clips it there. */
async function assertOnTop(app: App, selector: string): Promise<void> {
  const onTop = await app.browser.execute((sel: string) => {
    const el = document.querySelector(sel);
    if (!el) return false;
    const r = el.getBoundingClientRect();
    return [0.15, 0.5, 0.85].every((f) => el.contains(document.elementFromPoint(r.left + r.width * f, r.top + r.height / 2)));
  }, selector);
  assert.ok(onTop, `${selector} is covered or clipped`);
}

const toast = (app: App) => app.browser.execute(() => document.querySelector(".toast")?.textContent ?? "");

describe("insert menu", () => {
  let app: App;
  before(async () => {
    app = await launchOnDocument({ "a.md": text }, "a.md", "第一段");
  });
  after(async () => app?.close());

  it("opens at the pointer with its three groups", async () => {
    await rightClickText(app, "第一段");
    await menuItem(app, "引用块");
    const groups = await app.browser.execute(() => [...document.querySelectorAll(".pm-insert-menu .pm-menu-label")].map((e) => e.textContent));
    assert.deepEqual(groups, ["格式", "插入", "编辑"]);
    await screenshot(app, "editor-insert-menu");
    await app.browser.keys("Escape");
    await app.browser.waitUntil(async () => !(await app.browser.execute(() => document.querySelector(".pm-insert-menu") !== null)), {
      timeout: 3000,
      timeoutMsg: "Escape did not close the menu",
    });
  });

  it("inserts a table of contents once and refuses a second one", async () => {
    await chooseFromMenu(app, "第一段文字。", "目录");
    await waitForDisk(app, "a.md", (t) => t.includes("<toc>"), "the table of contents was not saved");
    assert.match(await editorText(app), /目录/);
    await chooseFromMenu(app, "第二段文字。", "目录");
    await app.browser.waitUntil(async () => (await toast(app)) === "文档中已有目录", { timeout: 3000, timeoutMsg: "no word of the refusal" });
    await app.browser.pause(1500);
    const saved = await waitForDisk(app, "a.md", () => true, "");
    assert.equal(saved.split("<toc>").length - 1, 1);
  });

  it("inserts a table of the chosen size, then adds a row from inside it", async () => {
    await rightClickAfter(app, "表格放这里");
    await (await menuItem(app, "表格")).click();
    const rows = await app.browser.$('//label[contains(@class,"pm-size-field")][span="行数"]/input');
    const cols = await app.browser.$('//label[contains(@class,"pm-size-field")][span="列数"]/input');
    assert.deepEqual([await rows.getValue(), await cols.getValue()], ["3", "3"]);
    await screenshot(app, "editor-table-size");
    await assertOnTop(app, ".pm-table-size");
    await rows.setValue("2");
    await cols.setValue("2");
    await app.browser.keys("Enter");
    await waitForDisk(app, "a.md", (t) => t.includes("|  |  |\n| --- | --- |\n|  |  |"), "the 2 × 2 table was not saved");

    // In a cell the menu has no format group, and "表格" opens the row and column commands.
    const cell = await app.browser.$(".editor-panel th");
    await cell.click();
    await typeText("cell");
    await app.browser.waitUntil(async () => (await editorText(app)).includes("cell"), { timeout: 5000, timeoutMsg: "the typing did not arrive" });
    await rightClickText(app, "cell");
    const groups = await app.browser.execute(() => [...document.querySelectorAll(".pm-insert-menu > .pm-menu-list > .pm-menu-group > .pm-menu-label")].map((e) => e.textContent));
    assert.deepEqual(groups, ["插入", "编辑"]);
    await (await menuItem(app, "表格")).moveTo();
    await menuItem(app, "在下方插入行");
    await screenshot(app, "editor-table-submenu");
    await assertOnTop(app, ".pm-table-menu");
    await (await menuItem(app, "在下方插入行")).click();
    await waitForDisk(app, "a.md", (t) => /\| cell \|  \|\n\| --- \| --- \|\n\|  \|  \|\n\|  \|  \|/.test(t), "no row was added");
  });

  it("inserts a rule and formulas in place", async () => {
    await chooseFromMenu(app, "第二段文字。", "分割线");
    await waitForDisk(app, "a.md", (t) => t.includes("第二段文字。\n\n---"), "the rule was not saved");
    await chooseFromMenu(app, "第二段文字。", "块级公式");
    await app.browser.waitUntil(async () => app.browser.execute(() => document.querySelectorAll(".editor-panel .pm-math-block").length === 1), {
      timeout: 3000,
      timeoutMsg: "no display formula",
    });
    await chooseFromMenu(app, "第二段文字。", "行内公式");
    await app.browser.waitUntil(async () => (await app.browser.execute(() => document.querySelector(".editor-panel .pm-math-inline")?.textContent)) === "公式", {
      timeout: 3000,
      timeoutMsg: "the empty inline formula does not read 公式",
    });
  });

  it("adds a footnote whose definition follows at the end", async () => {
    await chooseFromMenu(app, "第一段文字。", "脚注");
    await waitForDisk(app, "a.md", (t) => /\[\^1\]/.test(t) && /<fn-def data-id="1">/.test(t), "the footnote was not saved");
  });

  it("links the selection through Ctrl+K", async () => {
    await selectWithMouse(app, "第二段");
    await app.browser.keys(["Control", "k", "Control"]);
    const field = await app.browser.$(".pm-link-box input");
    await field.waitForDisplayed({ timeout: 3000 });
    await typeText("https://example.com/");
    await pressKey("Return");
    await waitForDisk(app, "a.md", (t) => t.includes("[第二段](https://example.com/)"), "the link was not saved");
  });

  it("pastes the clipboard's text as plain text after the selection", async () => {
    await app.browser.execute(() => navigator.clipboard.writeText("**纯文本**"));
    await chooseFromMenu(app, "第一段文字。", "粘贴为纯文本");
    await waitForDisk(app, "a.md", (t) => t.includes("\\*\\*纯文本\\*\\*"), "the plain text was not pasted");
  });
});

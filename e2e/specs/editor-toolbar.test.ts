// The selection toolbar in the real application: shown after a mouse selection only, its buttons
// acting on the text that is then saved.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import type { App } from "../lib/app.ts";
import { windowByTitle, xdotool } from "../lib/x11.ts";
import { clickOn, launchOnDocument, pressKey, rectOf, rightClickAt, selectWithMouse, textRect, typeText, waitForDisk } from "../lib/editor.ts";
import { screenshot } from "../lib/page.ts";

const text = [
  "# 春天",
  "春风吹过田野。",
  "夏雨落在屋檐。",
  "秋叶飘进河里。",
  "冬雪盖住小路。",
  "**清除**前面 $x$ 的格式\n\n| 表格 |\n| --- |\n\n> 引用里的*文字*",
  "最后一行很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长的右端",
].join("\n\n");

async function tool(app: App, label: string): Promise<void> {
  await clickOn(app, `.pm-toolbar [aria-label="${label}"]`);
}

async function subItem(app: App, label: string): Promise<void> {
  await clickOn(app, `.pm-toolbar-sub [aria-label="${label}"], .pm-toolbar-sub .pm-menu-item[aria-label="${label}"]`);
}

// A small window: the editor card is then narrower than the toolbar's single row.
const SMALL = { width: 800, height: 560 };

const toolbarShown = (app: App) => app.browser.execute(() => document.querySelector(".pm-toolbar") !== null);

async function waitToolbar(app: App, shown: boolean): Promise<void> {
  await app.browser.waitUntil(async () => (await toolbarShown(app)) === shown, {
    timeout: 5000,
    timeoutMsg: shown ? "the toolbar did not show" : "the toolbar stayed",
  });
}

describe("selection toolbar", () => {
  let app: App;
  before(async () => {
    app = await launchOnDocument({ "a.md": text }, "a.md", "春风吹过");
  });
  after(async () => app?.close());

  it("shows above a mouse selection, inside the editor card", async () => {
    await selectWithMouse(app, "吹过田野");
    await waitToolbar(app, true);
    await screenshot(app, "editor-toolbar");
    const bar = (await rectOf(app, ".pm-toolbar"))!;
    const card = (await rectOf(app, ".editor-panel"))!;
    assert.ok(bar.left >= card.left + 8 && bar.right <= card.right - 8, JSON.stringify({ bar, card }));
  });

  it("applies a colour, and removes it when the same colour is chosen again", async () => {
    await selectWithMouse(app, "吹过田野");
    await waitToolbar(app, true);
    await clickOn(app, '.pm-toolbar [aria-label="文字颜色"]');
    await clickOn(app, '.pm-toolbar-sub [aria-label="朱"]');
    await waitForDisk(app, "a.md", (t) => t.includes('春风<span style="color: #C94040">吹过田野</span>。'), "the colour was not saved");
    await selectWithMouse(app, "吹过田野");
    await waitToolbar(app, true);
    await clickOn(app, '.pm-toolbar [aria-label="文字颜色"]');
    await clickOn(app, '.pm-toolbar-sub [aria-label="朱"]');
    await waitForDisk(app, "a.md", (t) => t.includes("春风吹过田野。") && !t.includes("span"), "the colour was not removed");
  });

  it("marks, block types and lists act on the selection and show as active", async () => {
    await selectWithMouse(app, "落在");
    await waitToolbar(app, true);
    await tool(app, "加粗");
    await waitForDisk(app, "a.md", (t) => t.includes("夏雨**落在**屋檐。"), "bold was not saved");
    assert.equal(await app.browser.execute(() => document.querySelector('.pm-toolbar [aria-label="加粗"]')?.getAttribute("aria-pressed")), "true");

    await tool(app, "段落类型");
    await subItem(app, "标题 2");
    await waitForDisk(app, "a.md", (t) => t.includes("## 夏雨**落在**屋檐。"), "the heading was not saved");
    assert.equal(await app.browser.execute(() => document.querySelector('.pm-toolbar [aria-label="段落类型"]')?.textContent), "H2");

    await selectWithMouse(app, "飘进");
    await waitToolbar(app, true);
    await tool(app, "列表");
    await clickOn(app, '//div[contains(@class,"pm-toolbar-sub")]//button[normalize-space(.)="任务列表"]');
    await waitForDisk(app, "a.md", (t) => t.includes("- [ ] 秋叶飘进河里。"), "the task list was not saved");
  });

  it("links the selection from its box, and removes the link", async () => {
    await selectWithMouse(app, "盖住");
    await waitToolbar(app, true);
    await tool(app, "链接");
    await (await app.browser.$(".pm-toolbar-link input")).waitForDisplayed({ timeout: 3000 });
    await typeText("https://example.com/");
    await pressKey("Return");
    await waitForDisk(app, "a.md", (t) => t.includes("冬雪[盖住](https://example.com/)小路。"), "the link was not saved");
    await selectWithMouse(app, "盖住");
    await waitToolbar(app, true);
    await tool(app, "链接");
    await clickOn(app, '//div[contains(@class,"pm-toolbar-link")]//button[normalize-space(.)="移除"]');
    await waitForDisk(app, "a.md", (t) => t.includes("冬雪盖住小路。"), "the link was not removed");
  });

  it("copies the selection as plain text", async () => {
    await selectWithMouse(app, "春风吹过");
    await waitToolbar(app, true);
    await tool(app, "复制为纯文本");
    const copied = await app.browser.executeAsync((done: (t: string) => void) => {
      navigator.clipboard.readText().then(done, (e) => done(`failed: ${e}`));
    });
    assert.equal(copied, "春风吹过");
  });

  it("clears formatting around a table and a formula without losing them", async () => {
    const from = await textRect(app, "清除");
    const to = await textRect(app, "引用里");
    await app.browser
      .action("pointer", { parameters: { pointerType: "mouse" } })
      .move({ x: Math.round(from.left) + 1, y: Math.round((from.top + from.bottom) / 2), origin: "viewport" })
      .down({ button: 0 })
      .move({ x: Math.round(to.right) - 2, y: Math.round((to.top + to.bottom) / 2), origin: "viewport", duration: 150 })
      .up({ button: 0 })
      .perform();
    await waitToolbar(app, true);
    await tool(app, "清除格式");
    await waitForDisk(
      app,
      "a.md",
      // The quote is unwrapped; its emphasis lies beyond the selection and stays.
      (t) => t.includes("清除前面 $x$ 的格式\n\n| 表格 |\n| --- |\n\n引用里的*文字*"),
      "formatting was not cleared as expected",
    );
  });

  it("does not show for a selection made with the keyboard", async () => {
    await (await app.browser.$(".editor-panel .ProseMirror p")).click();
    await waitToolbar(app, false);
    await app.browser.keys(["Home", "Shift", "ArrowRight", "ArrowRight", "Shift"]);
    await app.browser.pause(300);
    assert.equal(await toolbarShown(app), false);
  });

  it("stays inside the editor card, with the insert menu and its table box, in a small window", async () => {
    const id = await windowByTitle("青帆");
    await xdotool("windowsize", "--sync", id, String(SMALL.width), String(SMALL.height));
    await app.browser.waitUntil(async () => (await app.browser.execute(() => window.innerWidth)) <= SMALL.width, {
      timeout: 5000,
      timeoutMsg: "the window did not shrink",
    });
    const inside = async (selector: string) => {
      const box = (await rectOf(app, selector))!;
      const card = (await rectOf(app, ".editor-panel"))!;
      const fits = box.left >= card.left + 8 - 0.5 && box.right <= card.right - 8 + 0.5 && box.top >= card.top + 8 - 0.5 && box.bottom <= card.bottom - 8 + 0.5;
      assert.ok(fits, `${selector} ${JSON.stringify(box)} leaves the card ${JSON.stringify(card)}`);
    };
    await (await app.browser.$(".editor-panel .ProseMirror p")).click();
    await selectWithMouse(app, "的右端");
    await waitToolbar(app, true);
    await inside(".pm-toolbar");
    await tool(app, "文字颜色");
    await inside(".pm-toolbar-sub");
    await screenshot(app, "editor-small-toolbar");
    await pressKey("Escape");
    await app.browser.waitUntil(async () => app.browser.execute(() => document.querySelector(".pm-toolbar-sub") === null), {
      timeout: 3000,
      timeoutMsg: "Escape left the colours open",
    });
    await (await app.browser.$(".editor-panel h1")).click();
    await waitToolbar(app, false);

    // The last line's end, at the bottom right of the card: the menu moves left and up to fit.
    await app.browser.execute(() => {
      const scroller = document.querySelector(".editor-panel .editor-scroll")!;
      scroller.scrollTop = scroller.scrollHeight;
    });
    const end = await textRect(app, "的右端");
    await rightClickAt(app, Math.round(end.right) - 2, Math.round((end.top + end.bottom) / 2));
    await (await app.browser.$(".pm-insert-menu")).waitForDisplayed({ timeout: 5000 });
    await inside(".pm-insert-menu");
    await clickOn(app, '//*[contains(@class,"pm-insert-menu")]//button[normalize-space(.)="表格"]');
    await (await app.browser.$(".pm-table-size")).waitForDisplayed({ timeout: 3000 });
    await inside(".pm-table-size");
    await screenshot(app, "editor-small-menu");
    await pressKey("Escape");
  });
});

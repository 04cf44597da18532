// The selection toolbar in the real application: shown after a mouse selection only, its buttons
// acting on the text that is then saved.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import type { App } from "../lib/app.ts";
import { clickOn, launchOnDocument, rectOf, selectWithMouse, snapshot, waitForDisk } from "../lib/editor.ts";

const text = "# 春天\n\n春风吹过田野。\n\n夏雨落在屋檐。\n";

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
    await snapshot(app, "/tmp/velmar-toolbar.png");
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

  it("does not show for a selection made with the keyboard", async () => {
    await (await app.browser.$(".editor-panel .ProseMirror p")).click();
    await waitToolbar(app, false);
    await app.browser.keys(["Home", "Shift", "ArrowRight", "ArrowRight", "Shift"]);
    await app.browser.pause(300);
    assert.equal(await toolbarShown(app), false);
  });
});

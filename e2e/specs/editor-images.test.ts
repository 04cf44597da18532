// Images in the real application: the image dialog (a local file, a web address) and the image menu.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import type { App } from "../lib/app.ts";
import { FakeFileManager } from "../lib/fileManager.ts";
import { clickOn, launchOnDocument, pressKey, rectOf, rightClickAfter, rightClickAt, solidPng, typeText, waitForDisk } from "../lib/editor.ts";
import { screenshot } from "../lib/page.ts";
import { windowByTitle, xdotool } from "../lib/x11.ts";

const png = solidPng(160, 90, [201, 64, 64]);
const oldPng = solidPng(120, 120, [58, 112, 184]);

const text = "# 图片\n\n第一段。\n\n第二段。\n\n![](.images/old.png)\n";

async function menuItem(app: App, label: string) {
  const item = await app.browser.$(`//*[contains(@class,"pm-menu-item")][normalize-space(.)="${label}"]`);
  await item.waitForDisplayed({ timeout: 5000 });
  return item;
}

async function openImageMenu(app: App): Promise<void> {
  const box = (await rectOf(app, '.editor-panel .pm-image:has(img[src*="old.png"])'))!;
  await rightClickAt(app, Math.round((box.left + box.right) / 2), Math.round((box.top + box.bottom) / 2));
  await (await app.browser.$(".pm-image-menu")).waitForDisplayed({ timeout: 5000 });
}

describe("images", () => {
  let app: App;
  let server: Server;
  let base = "";
  before(async () => {
    server = createServer((req, res) => {
      if (req.url === "/pic.png") res.writeHead(200, { "content-type": "image/png" }).end(png);
      else res.writeHead(404).end();
    });
    await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
    base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
    app = await launchOnDocument({ "a.md": text, ".images/old.png": oldPng }, "a.md", "第一段");
  });
  after(async () => {
    await app?.close();
    server?.close();
  });

  it("inserts a web image once its address loads, and says so when it does not", async () => {
    await rightClickAfter(app, "第一段。");
    await (await menuItem(app, "图片")).click();
    await clickOn(app, '.pm-image-dialog [role="tab"]:nth-child(2)');
    const insert = await app.browser.$('//div[contains(@class,"pm-image-dialog")]//button[normalize-space(.)="插入"]');
    await clickOn(app, ".pm-image-url input");
    await typeText(`${base}/missing.png`);
    await app.browser.waitUntil(async () => (await app.browser.execute(() => document.querySelector(".pm-image-error")?.textContent)) === "无法加载该图片，请检查地址", {
      timeout: 5000,
      timeoutMsg: "no word that the address does not load",
    });
    assert.equal(await insert.isEnabled(), false);
    await pressKey("ctrl+a");
    await typeText(`${base}/pic.png`);
    await (await app.browser.$(".pm-image-url .pm-image-thumb")).waitForDisplayed({ timeout: 5000 });
    await screenshot(app, "editor-image-dialog");
    await insert.click();
    await waitForDisk(app, "a.md", (t) => t.includes(`第一段。![](${base}/pic.png)`), "the web image was not inserted");
    // The dialog fades out and goes.
    await app.browser.waitUntil(async () => app.browser.execute(() => document.querySelector(".pm-image-dialog") === null), {
      timeout: 3000,
      timeoutMsg: "the dialog stayed",
    });
  });

  it("uploads a local file into the vault's .images folder", async () => {
    await rightClickAfter(app, "第二段。");
    await (await menuItem(app, "图片")).click();
    await (await app.browser.$(".pm-drop-zone")).waitForDisplayed({ timeout: 3000 });
    // A file dropped on the zone, as the file manager hands it over.
    await app.browser.execute((b64: string) => {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const data = new DataTransfer();
      data.items.add(new File([bytes], "红色.png", { type: "image/png" }));
      document.querySelector(".pm-drop-zone")!.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
    }, png.toString("base64"));
    await (await app.browser.$(".pm-image-chosen")).waitForDisplayed({ timeout: 3000 });
    assert.equal(await app.browser.execute(() => document.querySelector(".pm-image-chosen-name")?.textContent), "红色.png");
    await clickOn(app, '//div[contains(@class,"pm-image-dialog")]//button[normalize-space(.)="插入"]');
    const saved = await waitForDisk(app, "a.md", (t) => /第二段。!\[\]\(\.images\/[^)]+\)/.test(t), "the uploaded image was not inserted");
    const name = decodeURIComponent(/第二段。!\[\]\(\.images\/([^)]+)\)/.exec(saved)![1]);
    assert.deepEqual(readFileSync(join(app.dirs.vault, ".images", name)), png);
  });

  it("image menu: replaces the picture through the dialog, shows where its file lies", async () => {
    await openImageMenu(app);
    await (await menuItem(app, "替换图片")).click();
    await clickOn(app, '.pm-image-dialog [role="tab"]:nth-child(2)');
    await clickOn(app, ".pm-image-url input");
    await typeText(`${base}/pic.png`);
    const replace = await app.browser.$('//div[contains(@class,"pm-image-dialog")]//button[normalize-space(.)="替换"]');
    await app.browser.waitUntil(() => replace.isEnabled(), { timeout: 5000, timeoutMsg: "the address did not load" });
    await replace.click();
    await waitForDisk(app, "a.md", (t) => t.includes(`\n\n![](${base}/pic.png)`) && !t.includes("old.png"), "the image was not replaced");
    // Undo brings the local picture back for the menu's file actions.
    await (await app.browser.$(".editor-panel h1")).click();
    await pressKey("ctrl+z");
    await waitForDisk(app, "a.md", (t) => t.includes("![](.images/old.png)"), "undo did not bring the picture back");

    // The host asks the desktop's file manager to show the picture's own file.
    const manager = await FakeFileManager.start();
    try {
      await openImageMenu(app);
      await (await menuItem(app, "打开图片位置")).click();
      const uri = pathToFileURL(join(app.dirs.vault, ".images/old.png")).href;
      await app.browser.waitUntil(async () => manager.requests.some((r) => r.method === "ShowItems" && r.uris.includes(uri)), {
        timeout: 5000,
        timeoutMsg: `the file manager was not asked to show ${uri}: ${JSON.stringify(manager.requests)}`,
      });
    } finally {
      manager.stop();
    }
  });

  it("image menu: a width with its check mark, save as a copy, delete", async () => {
    await openImageMenu(app);
    await screenshot(app, "editor-image-menu");
    await (await menuItem(app, "50%")).click();
    await waitForDisk(app, "a.md", (t) => t.includes('<img src=".images/old.png" style="max-width:50%" />'), "the width was not saved");
    await openImageMenu(app);
    const checked = await app.browser.execute(() => document.querySelector('.pm-image-menu [aria-checked="true"]')?.textContent);
    assert.equal(checked, "50%");

    // Save as: the save dialog offers image.png; the copy lands where the writer chose.
    await (await menuItem(app, "图片另存为")).click();
    // The save dialog has no title of its own; GTK names it after the program.
    const dialog = await windowByTitle("velmar");
    await xdotool("windowactivate", "--sync", dialog);
    await pressKey("ctrl+a");
    await typeText(join(app.dirs.home, "copy.png"));
    await pressKey("Return");
    await app.browser.waitUntil(async () => existsSync(join(app.dirs.home, "copy.png")), { timeout: 10000, timeoutMsg: "the copy was not written" });
    assert.deepEqual(readFileSync(join(app.dirs.home, "copy.png")), oldPng);

    await openImageMenu(app);
    await (await menuItem(app, "删除图片")).click();
    await waitForDisk(app, "a.md", (t) => !t.includes("old.png"), "the image was not deleted");
    assert.ok(readdirSync(join(app.dirs.vault, ".images")).includes("old.png"), "deleting the image from the text leaves its file");
  });
});

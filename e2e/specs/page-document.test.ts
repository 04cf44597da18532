// The document life in the real application: session restore, autosave, outside changes, close.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { App, launchApp, withSession } from "../lib/app.ts";

const chapter = "# 第一章\n\n清晨的雾气还没有散去。\n";

async function editorText(app: App): Promise<string> {
  return app.browser.execute(() => document.querySelector(".editor-panel .ProseMirror")?.textContent ?? "");
}

async function isDirty(app: App): Promise<boolean> {
  return app.browser.execute(() => document.querySelector(".breadcrumb .dirty-dot") !== null);
}

/** Puts the cursor at the end of the first paragraph and types. */
async function typeIntoEditor(app: App, text: string) {
  const paragraph = await app.browser.$(".editor-panel .ProseMirror p");
  await paragraph.click();
  await app.browser.keys(["End", ...text.split("")]);
}

/**
 * Changes a vault file behind the page's back. A build without the vault watcher gets the watcher's
 * report delivered by hand, so the page's side of the flow is still exercised.
 */
async function changeOutside(app: App, rel: string, content: string): Promise<void> {
  const path = join(app.dirs.vault, rel);
  writeFileSync(path, content);
  const answer = await app.invoke("start_watch", { path: app.dirs.vault });
  if ("err" in answer && answer.err.includes("not available")) {
    await app.browser.execute((p: string) => (window as any).__velmarDispatch("fs-file-changed", [p]), path);
  }
}

/**
 * Ends the app and removes its folders. When the window closed itself, WebKit's helper processes may
 * still be writing their caches while the folders go, so removal is tried again for a moment.
 */
async function closeApp(app: App | undefined): Promise<void> {
  for (let attempt = 0; ; attempt++) {
    try {
      return await app?.close();
    } catch (err) {
      if ((err as NodeJS.ErrnoException).code !== "ENOTEMPTY" || attempt >= 20) throw err;
      await new Promise((r) => setTimeout(r, 100));
    }
  }
}

const onDisk = (app: App) => readFileSync(join(app.dirs.vault, "a.md"), "utf8");

describe("document life", () => {
  let app: App;
  before(async () => {
    app = await launchApp({ vault: { "a.md": chapter }, prepare: withSession });
    await app.browser.waitUntil(async () => (await editorText(app)).includes("清晨的雾气"), {
      timeout: 10000,
      timeoutMsg: "the last session's document was not restored",
    });
  });
  after(() => closeApp(app));

  it("restores the last session at boot", async () => {
    const crumb = await app.browser.execute(() => document.querySelector(".breadcrumb")?.textContent ?? "");
    assert.match(crumb, /书架\s*\/\s*a\.md/);
  });

  it("marks the document dirty while typing and writes it once the typing stops", async () => {
    await typeIntoEditor(app, "abc");
    assert.equal(await isDirty(app), true);
    await app.browser.waitUntil(async () => onDisk(app).includes("清晨的雾气还没有散去。abc"), {
      timeout: 10000,
      timeoutMsg: "the typed text never reached the file",
    });
    await app.browser.waitUntil(async () => !(await isDirty(app)), { timeout: 5000, timeoutMsg: "still dirty" });
  });

  it("reloads a clean document changed outside", async () => {
    // Past the window in which the page ignores echoes of its own write.
    await new Promise((r) => setTimeout(r, 1600));
    await changeOutside(app, "a.md", "# 第一章\n\n外面改过的文字。\n");
    await app.browser.waitUntil(async () => (await editorText(app)).includes("外面改过的文字"), {
      timeout: 10000,
      timeoutMsg: "the outside change was not loaded",
    });
  });

  it("keeps the writer's text when a dirty document is changed outside", async () => {
    await typeIntoEditor(app, "xyz");
    await changeOutside(app, "a.md", "# 第一章\n\n别人写的。\n");
    await app.browser.waitUntil(async () => onDisk(app).includes("外面改过的文字。xyz"), {
      timeout: 10000,
      timeoutMsg: "the page's pending write did not win",
    });
    assert.match(await editorText(app), /外面改过的文字。xyz/);
    assert.doesNotMatch(await editorText(app), /别人写的/);
  });
});

describe("closing the window right after typing saves the text", () => {
  const ways: [string, (app: App) => Promise<unknown>][] = [
    ["by the close button", async (app) => (await app.browser.$('.window-btn[aria-label="关闭"]')).click()],
    // Alt+F4 or the window manager: the editor keeps the focus, so no blur saves it first.
    ["by a close request of the window manager", (app) => app.invoke("shell:window_close")],
  ];
  for (const [name, close] of ways) {
    it(name, async () => {
      const app = await launchApp({ vault: { "a.md": chapter }, prepare: withSession });
      try {
        await app.browser.waitUntil(async () => (await editorText(app)).includes("清晨的雾气"), { timeout: 10000 });
        await typeIntoEditor(app, "end");
        await close(app).catch(() => {}); // the session may end before the answer
        await app.browser.waitUntil(async () => app.appPid() === undefined, {
          timeout: 10000,
          timeoutMsg: "the window did not close",
        });
        assert.match(onDisk(app), /清晨的雾气还没有散去。end/);
        const config = JSON.parse(readFileSync(join(app.dirs.dataHome, "Velmar/vaults.json"), "utf8"));
        assert.equal(config.last_session.filePath, join(app.dirs.vault, "a.md"));
      } finally {
        await closeApp(app);
      }
    });
  }
});

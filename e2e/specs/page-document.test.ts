// The document life in the real application: session restore, autosave, outside changes, close.
import { after, afterEach, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { App, launchApp, type AppDirs } from "../lib/app.ts";

const chapter = "# 第一章\n\n清晨的雾气还没有散去。\n";

/** A registered vault whose last session is `a.md`, so the page opens it at boot. */
function withSession(dirs: AppDirs) {
  const data = join(dirs.dataHome, "Velmar");
  mkdirSync(data, { recursive: true });
  writeFileSync(
    join(data, "vaults.json"),
    JSON.stringify({
      vaults: [{ name: "书架", path: dirs.vault, lastOpenedAt: 1, lastFile: null }],
      last_session: { vaultPath: dirs.vault, filePath: join(dirs.vault, "a.md") },
    }),
  );
}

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
  after(async () => app?.close());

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
    writeFileSync(join(app.dirs.vault, "a.md"), "# 第一章\n\n外面改过的文字。\n");
    await app.browser.waitUntil(async () => (await editorText(app)).includes("外面改过的文字"), {
      timeout: 10000,
      timeoutMsg: "the outside change was not loaded",
    });
  });

  it("keeps the writer's text when a dirty document is changed outside", async () => {
    await typeIntoEditor(app, "xyz");
    writeFileSync(join(app.dirs.vault, "a.md"), "# 第一章\n\n别人写的。\n");
    await app.browser.waitUntil(async () => onDisk(app).includes("外面改过的文字。xyz"), {
      timeout: 10000,
      timeoutMsg: "the page's pending write did not win",
    });
    assert.match(await editorText(app), /外面改过的文字。xyz/);
    assert.doesNotMatch(await editorText(app), /别人写的/);
  });
});

describe("closing the window", () => {
  let app: App;
  before(async () => {
    app = await launchApp({ vault: { "a.md": chapter }, prepare: withSession });
    await app.browser.waitUntil(async () => (await editorText(app)).includes("清晨的雾气"), { timeout: 10000 });
  });
  afterEach(async () => app?.close());

  it("saves what was typed right before the close button was pressed", async () => {
    await typeIntoEditor(app, "end");
    await (await app.browser.$('.window-btn[aria-label="关闭"]')).click();
    await app.browser.waitUntil(async () => app.appPid() === undefined, {
      timeout: 10000,
      timeoutMsg: "the window did not close",
    });
    assert.match(onDisk(app), /清晨的雾气还没有散去。end/);
    const config = JSON.parse(readFileSync(join(app.dirs.dataHome, "Velmar/vaults.json"), "utf8"));
    assert.equal(config.last_session.filePath, join(app.dirs.vault, "a.md"));
  });
});

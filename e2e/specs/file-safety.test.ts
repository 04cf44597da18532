// Saving in the real application: a save replaces the document whole, keeps what the writer set on
// the file, leaves nothing behind, and a document another editor saves the same way reloads.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, mkdirSync, readdirSync, readFileSync, renameSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { App, launchApp, repoRoot, withSession, type AppDirs } from "../lib/app.ts";

const shots = join(repoRoot, "build/e2e-shots");

/** The vault's last session is `a.md`, a draft only its owner may read: a save must not open it up. */
function withPrivateSession(dirs: AppDirs) {
  withSession(dirs);
  chmodSync(join(dirs.vault, "a.md"), 0o600);
}

async function editorText(app: App): Promise<string> {
  return app.browser.execute(() => document.querySelector(".editor-panel .ProseMirror")?.textContent ?? "");
}

const onDisk = (app: App) => readFileSync(join(app.dirs.vault, "a.md"), "utf8");

describe("saving a document", () => {
  let app: App;
  before(async () => {
    app = await launchApp({ vault: { "a.md": "# 草稿\n\n只给自己看的文字。\n" }, prepare: withPrivateSession });
    await app.browser.waitUntil(async () => (await editorText(app)).includes("只给自己看的文字"), {
      timeout: 10000,
      timeoutMsg: "the last session's document was not restored",
    });
    mkdirSync(shots, { recursive: true });
  });
  after(() => app?.close());

  it("writes the typed text whole, keeps the file's permissions and leaves no temporary file", async () => {
    const paragraph = await app.browser.$(".editor-panel .ProseMirror p");
    await paragraph.click();
    await app.browser.keys(["End", ..."又写了一句。".split("")]);
    await app.browser.waitUntil(async () => onDisk(app).includes("只给自己看的文字。又写了一句。"), {
      timeout: 10000,
      timeoutMsg: "the typed text never reached the file",
    });
    assert.equal(statSync(join(app.dirs.vault, "a.md")).mode & 0o777, 0o600);
    assert.deepEqual(
      readdirSync(app.dirs.vault).filter((name) => name !== ".history"),
      ["a.md"],
    );
    await app.browser.saveScreenshot(join(shots, "file-safety-saved.png"));
  });

  it("reloads a clean document that another editor saved by renaming a new copy over it", async () => {
    // Past the window in which the page ignores echoes of its own write.
    await new Promise((r) => setTimeout(r, 1600));
    await app.call("start_watch", { path: app.dirs.vault });
    const copy = join(app.dirs.vault, ".a.md.swp-new");
    writeFileSync(copy, "# 草稿\n\n另一个编辑器存的文字。\n");
    renameSync(copy, join(app.dirs.vault, "a.md"));
    await app.browser.waitUntil(async () => (await editorText(app)).includes("另一个编辑器存的文字"), {
      timeout: 10000,
      timeoutMsg: "the document saved by rename was not reloaded",
    });
    await app.browser.saveScreenshot(join(shots, "file-safety-reloaded.png"));
  });
});

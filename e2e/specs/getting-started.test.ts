// A new writer's first minutes in the real application: a vault, a first article named and typed
// into without reaching for the mouse; then a vault's documents: the article list's previews, a
// refusal shown, and a deleted document that stays deleted.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { App, launchApp } from "../lib/app.ts";
import {
  answerFolderPicker,
  breadcrumb,
  clickText,
  contextMenu,
  editorText,
  fill,
  pageText,
  screenshot,
  sessionOn,
  toastText,
  typeKeys,
  until,
} from "../lib/page.ts";

const dialogText = (app: App) => app.browser.execute(() => document.querySelector(".dialog-card")?.textContent ?? "");
const articleListOpen = (app: App) =>
  app.browser.execute(() => {
    const list = document.querySelector(".article-list");
    return list !== null && !list.classList.contains("collapsed");
  });
const focusInEditor = (app: App) =>
  app.browser.execute(() => document.activeElement?.closest(".editor-panel .ProseMirror") !== null);

/** Opens the create dialog and asks for a vault `name` under `parent`. */
async function askForVault(app: App, parent: string, name: string) {
  if (!(await dialogText(app)).includes("创建新书架")) await clickText(app, "button", "创建新书架");
  await fill(app, 'input[placeholder="例如：我的笔记"]', name);
  await (await app.browser.$('button[aria-label="选择父文件夹"]')).click();
  await until(app, "the picked folder was not shown", async () =>
    (await (await app.browser.$('input[placeholder="选择父文件夹..."]')).getValue()) === parent,
  );
  await clickText(app, ".dialog-card button", "创建");
}

describe("getting started", () => {
  let app: App;
  let parent: string;
  let root: string;
  before(async () => {
    app = await launchApp({ prepare: (dirs) => mkdirSync(join(dirs.home, "写作", "旧书架"), { recursive: true }) });
    parent = join(app.dirs.home, "写作");
    root = join(parent, "我的书架");
    await until(app, "no welcome page", async () => (await pageText(app)).includes("还没有书架，请创建或打开一个"));
    await answerFolderPicker(app, parent);
  });
  after(async () => app?.close().catch((err) => console.warn("cleanup:", err.message)));

  it("says why a vault cannot be created in a folder that already exists, and registers nothing", async () => {
    await askForVault(app, parent, "旧书架");
    await until(app, "the dialog shows no error", async () => (await dialogText(app)).includes("folder already exists"));
    await screenshot(app, "getting-started-vault-exists");
    assert.deepEqual(await app.call("list_vaults"), []);
    assert.deepEqual(readdirSync(parent), ["旧书架"]);
  });

  it("opens a new vault on its root, where a first article can be created", async () => {
    await askForVault(app, parent, "我的书架");
    await until(app, "the vault did not open", async () => (await pageText(app)).includes("暂无文件夹"));
    assert.equal((await dialogText(app)).includes("创建新书架"), false);
    await until(app, "the article list of the root is not shown", () => articleListOpen(app));
    assert.ok(await (await app.browser.$("button.sb-new-article")).isDisplayed());
    await screenshot(app, "getting-started-new-vault");
  });

  // After the name is given (Enter) or the box is left as it is (Escape) the writer types on.
  const namings: { how: string; keys: () => Promise<void>; file: string; typed: string }[] = [
    {
      how: "named with Enter",
      keys: async () => {
        await fill(app, "input.sb-rename", "开篇");
        await app.browser.keys("Enter");
      },
      file: "开篇.md",
      typed: "第一句话",
    },
    { how: "left unnamed with Escape", keys: () => app.browser.keys("Escape"), file: "新文件.md", typed: "草稿" },
  ];
  for (const naming of namings) {
    it(`opens a new article in the main panel; ${naming.how}, the typing goes into it`, async () => {
      await clickText(app, "button.sb-new-article", "新建文章");
      await (await app.browser.$("input.sb-rename")).waitForExist({ timeout: 5000 });
      await until(app, "the new article is not open", async () => (await breadcrumb(app)).includes("新文件"));
      await naming.keys();
      await (await app.browser.$("input.sb-rename")).waitForExist({ reverse: true, timeout: 5000 });
      await until(app, "the keyboard did not come back to the editor", () => focusInEditor(app));
      await typeKeys(app, naming.typed);
      const file = join(root, naming.file);
      await until(app, `the typing did not reach ${naming.file}`, () => existsSync(file) && readFileSync(file, "utf8").includes(naming.typed));
      assert.match(await breadcrumb(app), new RegExp(naming.file.replace(".md", "")));
      await screenshot(app, `getting-started-typed-into-${naming.file.replace(".md", "")}`);
    });
  }

});

describe("documents in a vault", () => {
  let app: App;
  const spring = "\\# 春天的散步\n\n走过 **小桥** 和 [河边](https://example.com) &amp; 树林 \\*\n";
  const at = (name: string) => join(app.dirs.vault, name);
  before(async () => {
    app = await launchApp({
      vault: { "春天.md": spring, "开篇.md": "第一句话\n", "新文件.md": "草稿\n" },
      prepare: sessionOn("开篇.md"),
    });
    await until(app, "the last document did not open", async () => (await editorText(app)).includes("第一句话"));
  });
  after(async () => app?.close().catch((err) => console.warn("cleanup:", err.message)));

  it("previews each article with the text a reader sees", async () => {
    const preview = () =>
      app.browser.execute(
        () => [...document.querySelectorAll(".sb-article-preview")].find((e) => e.textContent?.includes("春天的散步"))?.textContent,
      );
    // Previews are read once the editor's code is in, after the first paint.
    await until(app, "no preview of the escaped heading", async () => (await preview()) !== undefined, 20000);
    assert.equal(await preview(), "# 春天的散步 走过 小桥 和 河边 & 树林 *");
    await screenshot(app, "documents-previews");
  });

  it("shows the host's answer when a rename is refused, and keeps both files", async () => {
    await contextMenu(app, at("新文件.md"), "重命名");
    await fill(app, "input.sb-rename", "开篇");
    await app.browser.keys("Enter");
    await until(app, "no message about the refused rename", async () => (await toastText(app)).includes("name already taken"));
    await screenshot(app, "documents-rename-refused");
    assert.equal(readFileSync(at("开篇.md"), "utf8"), "第一句话\n");
    assert.equal(readFileSync(at("新文件.md"), "utf8"), "草稿\n");
  });

  it("closes a deleted open document, so typing on never brings the file back", async () => {
    await (await app.browser.$(".editor-panel .ProseMirror p")).click();
    await app.browser.keys(["End", ..."再写".split("")]);
    await contextMenu(app, at("开篇.md"), "删除");
    await clickText(app, ".dialog-card button", "删除");
    await until(app, "the file is still there", () => !existsSync(at("开篇.md")));
    // The writer goes back to where the text was and types on.
    await (await app.browser.$(".main-panel .editor-panel")).click();
    await typeKeys(app, "还在写");
    await new Promise((r) => setTimeout(r, 2000)); // longer than the autosave delay
    assert.equal(existsSync(at("开篇.md")), false, "the deleted file came back");
    assert.match(await pageText(app), /从左边栏新建或打开文档/);
    const trash = join(app.dirs.dataHome, "Trash", "files");
    const trashed = readdirSync(trash).find((name) => name.startsWith("开篇"));
    assert.ok(trashed, "the document is not in the trash");
    assert.match(readFileSync(join(trash, trashed), "utf8"), /^第一句话再写\n?$/);
    await screenshot(app, "documents-deleted");
  });
});

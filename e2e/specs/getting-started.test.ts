// A new writer's first minutes in the real application: a vault, a first article named and typed
// into without reaching for the mouse, the article list's previews, failures shown, and a deleted
// document that stays deleted.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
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

  it("previews each article with the text a reader sees", async () => {
    writeFileSync(join(root, "春天.md"), "\\# 春天的散步\n\n走过 **小桥** 和 [河边](https://example.com) &amp; 树林 \\*\n");
    await until(app, "no preview for the new file", async () =>
      app.browser.execute(() =>
        [...document.querySelectorAll(".sb-article-preview")].some((e) => e.textContent?.includes("春天的散步")),
      ),
    );
    const preview = await app.browser.execute(
      () => [...document.querySelectorAll(".sb-article-preview")].find((e) => e.textContent?.includes("春天的散步"))?.textContent,
    );
    assert.equal(preview, "# 春天的散步 走过 小桥 和 河边 & 树林 *");
    await screenshot(app, "getting-started-previews");
  });

  it("shows the host's answer when a rename is refused, and keeps both files", async () => {
    await contextMenu(app, join(root, "新文件.md"), "重命名");
    await fill(app, "input.sb-rename", "开篇");
    await app.browser.keys("Enter");
    await until(app, "no message about the refused rename", async () => (await toastText(app)).includes("name already taken"));
    await screenshot(app, "getting-started-rename-refused");
    assert.match(readFileSync(join(root, "开篇.md"), "utf8"), /第一句话/);
    assert.match(readFileSync(join(root, "新文件.md"), "utf8"), /草稿/);
  });

  it("closes a deleted open document, so typing on never brings the file back", async () => {
    const file = join(root, "开篇.md");
    await app.browser.execute((path: string) => (document.querySelector(`.sb-article[data-path="${CSS.escape(path)}"]`) as HTMLElement).click(), file);
    await until(app, "the article did not open", async () => (await editorText(app)).includes("第一句话"));
    await (await app.browser.$(".editor-panel .ProseMirror")).click();
    await typeKeys(app, "再写");
    await contextMenu(app, file, "删除");
    await clickText(app, ".dialog-card button", "删除");
    await until(app, "the file is still there", () => !existsSync(file));
    await until(app, "the deleted document is still shown", async () => (await pageText(app)).includes("从左边栏新建或打开文档"));
    await typeKeys(app, "还在写");
    await new Promise((r) => setTimeout(r, 2000)); // longer than the autosave delay
    assert.equal(existsSync(file), false, "the deleted file came back");
    const trash = join(app.dirs.dataHome, "Trash", "files");
    const trashed = readdirSync(trash).find((name) => name.startsWith("开篇"));
    assert.ok(trashed, "the document is not in the trash");
    assert.match(readFileSync(join(trash, trashed), "utf8"), /第一句话再写/);
    await screenshot(app, "getting-started-deleted");
  });
});

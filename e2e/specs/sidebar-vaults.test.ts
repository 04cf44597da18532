// The vault sidebar in the real application: creating a vault, folders and documents, renaming the
// open document while typing, moving by drag and drop, deleting to the desktop trash, switching vaults.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { App, launchApp } from "../lib/app.ts";
import { answerFolderPicker, breadcrumb, clickText, contextMenu, editorText, fill, pageText, until, writeConfig } from "../lib/page.ts";

/** Types into the open rename box and commits it with Enter. */
async function renameTo(app: App, name: string) {
  await fill(app, "input.sb-rename", name);
  await app.browser.keys("Enter");
  await (await app.browser.$("input.sb-rename")).waitForExist({ reverse: true, timeout: 5000 });
}

/** Drags the element with `data-path` `from` onto the one with `data-path` `to` (HTML drag events). */
async function dragOnto(app: App, from: string, to: string) {
  await app.browser.execute(
    (from: string, to: string) => {
      const find = (p: string) => document.querySelector(`[data-path="${CSS.escape(p)}"]`)!;
      const data = new DataTransfer();
      const fire = (el: Element, type: string) =>
        el.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data }));
      fire(find(from), "dragstart");
      fire(find(to), "dragenter");
      fire(find(to), "dragover");
      fire(find(to), "drop");
      fire(find(from), "dragend");
    },
    from,
    to,
  );
}

const treeText = (app: App) => app.browser.execute(() => document.querySelector(".sb-tree")?.textContent ?? "");

/** Waits until the main panel shows `name` and its editor can take the keyboard, then types at the end. */
async function typeInto(app: App, name: string, text: string) {
  await until(app, `${name} is not shown`, async () => (await breadcrumb(app)).includes(name));
  const editor = await app.browser.$(".editor-panel .ProseMirror");
  await editor.waitForClickable({ timeout: 10000 });
  await editor.click();
  await app.browser.keys(["End", ...text.split("")]);
}

describe("a vault from the welcome page to the trash", () => {
  let app: App;
  let root: string;
  before(async () => {
    app = await launchApp({ prepare: (dirs) => mkdirSync(join(dirs.home, "写作"), { recursive: true }) });
    root = join(app.dirs.home, "写作", "我的书架");
  });
  // A cleanup that trips over files the ending app still writes is no failure of the sidebar.
  after(async () => app?.close().catch((err) => console.warn("cleanup:", err.message)));

  it("creates a vault through the create dialog and opens it", async () => {
    await until(app, "no welcome page", async () => (await pageText(app)).includes("还没有书架，请创建或打开一个"));
    await answerFolderPicker(app, join(app.dirs.home, "写作"));
    await clickText(app, "button", "创建新书架");
    await fill(app, 'input[placeholder="例如：我的笔记"]', "我的书架");
    await (await app.browser.$('button[aria-label="选择父文件夹"]')).click();
    await until(app, "the picked folder was not shown", async () =>
      (await (await app.browser.$('input[placeholder="选择父文件夹..."]')).getValue()) === join(app.dirs.home, "写作"),
    );
    await clickText(app, ".dialog-card button", "创建");
    await until(app, "the vault did not open", async () => (await pageText(app)).includes("暂无文件夹"));
    assert.ok(existsSync(root));
    const vaults = await app.call<{ name: string; path: string }[]>("list_vaults");
    assert.deepEqual(
      vaults.map((v) => [v.name, v.path]),
      [["我的书架", root]],
    );
  });

  it("creates a folder and a document, each named in place", async () => {
    await app.browser.execute(() =>
      document.querySelector(".sb-vault-row")!.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true })),
    );
    await clickText(app, ".context-menu-item", "新建文件夹");
    await renameTo(app, "第一卷");
    await until(app, "the folder was not created", () => existsSync(join(root, "第一卷")));

    await (await app.browser.$(`[data-path="${join(root, "第一卷")}"] .sb-row-name`)).click();
    await clickText(app, "button.sb-new-article", "新建文章");
    await renameTo(app, "开篇");
    await until(app, "the document was not created", () => existsSync(join(root, "第一卷", "开篇.md")));
    assert.deepEqual(readdirSync(join(root, "第一卷")), ["开篇.md"]);
  });

  it("renames the open document while the writer keeps typing; the text lands in the renamed file", async () => {
    const oldPath = join(root, "第一卷", "开篇.md");
    const newPath = join(root, "第一卷", "序章.md");
    await app.browser.execute((path: string) => (document.querySelector(`.sb-article[data-path="${CSS.escape(path)}"]`) as HTMLElement).click(), oldPath);
    await typeInto(app, "开篇", "Dawn");

    await contextMenu(app, oldPath, "重命名");
    await renameTo(app, "序章");
    await typeInto(app, "序章", ";Gate");
    await until(app, "the typed text did not reach the renamed file", () =>
      existsSync(newPath) && readFileSync(newPath, "utf8").includes("Dawn;Gate"),
    );
    assert.equal(existsSync(oldPath), false);
  });

  it("moves the open document to the vault root by drag and drop and keeps it open", async () => {
    const from = join(root, "第一卷", "序章.md");
    await dragOnto(app, from, root);
    await until(app, "the document was not moved", () => existsSync(join(root, "序章.md")) && !existsSync(from));
    await typeInto(app, "序章", ".");
    await until(app, "the moved document no longer saves to its new place", () =>
      readFileSync(join(root, "序章.md"), "utf8").includes("Dawn;Gate."),
    );
    assert.equal(existsSync(from), false);
  });

  it("deletes a folder after confirmation into the desktop trash", async () => {
    await contextMenu(app, join(root, "第一卷"), "删除");
    await until(app, "no confirmation", async () =>
      (await pageText(app)).includes("确定要删除 “第一卷” 吗？") &&
      (await pageText(app)).includes("目录下的全部文件都将被移入系统回收站。"),
    );
    await clickText(app, ".dialog-card button", "删除");
    await until(app, "the folder is still there", () => !existsSync(join(root, "第一卷")));
    const trash = join(app.dirs.dataHome, "Trash", "files");
    assert.ok(readdirSync(trash).some((name) => name.startsWith("第一卷")), "the folder is not in the trash");
    await until(app, "the tree still shows the folder", async () => !(await treeText(app)).includes("第一卷"));
  });
});

describe("switching vaults", () => {
  let app: App;
  let a: string;
  let b: string;
  before(async () => {
    app = await launchApp({
      prepare: (dirs) => {
        a = join(dirs.home, "甲");
        b = join(dirs.home, "乙");
        mkdirSync(join(a, "卷"), { recursive: true });
        mkdirSync(b, { recursive: true });
        writeFileSync(join(a, "卷", "甲文.md"), "甲书架里的文章\n");
        writeFileSync(join(b, "乙文.md"), "乙书架里的文章\n");
        writeConfig(dirs, {
          vaults: [
            { name: "甲", path: a, lastOpenedAt: 2, lastFile: join(a, "卷", "甲文.md") },
            { name: "乙", path: b, lastOpenedAt: 1, lastFile: join(b, "乙文.md") },
          ],
          last_session: { vaultPath: a, filePath: join(a, "卷", "甲文.md") },
        });
      },
    });
    await until(app, "the session was not restored", async () => (await editorText(app)).includes("甲书架里的文章"));
  });
  // A cleanup that trips over files the ending app still writes is no failure of the sidebar.
  after(async () => app?.close().catch((err) => console.warn("cleanup:", err.message)));

  it("opens another vault with its last file from the switcher", async () => {
    await clickText(app, "button.sb-switcher-btn", "切换书架");
    await clickText(app, ".sb-switcher-list button .sb-switcher-name", "乙");
    await until(app, "the other vault's last file did not open", async () => (await editorText(app)).includes("乙书架里的文章"));
    assert.equal(await app.browser.execute(() => document.querySelector(".sb-vault-row")?.textContent), "乙");
  });

  it("goes back to the welcome page and reopens a vault's last file", async () => {
    await clickText(app, "button.sb-switcher-btn", "切换书架");
    await clickText(app, ".sb-switcher-list button", "创建 / 打开书架");
    await until(app, "no welcome page", async () => (await pageText(app)).includes("欢迎使用青帆"));
    await clickText(app, ".wl-row .wl-name", "甲");
    await until(app, "the vault's last file did not reopen", async () => (await editorText(app)).includes("甲书架里的文章"));
  });
});

describe("a file opened from outside any vault", () => {
  let app: App;
  before(async () => {
    app = await launchApp({ vault: { "散文.md": "窗外的雨\n" }, args: ["{vault}/散文.md"] });
    await until(app, "the outside file did not open", async () => (await editorText(app)).includes("窗外的雨"));
  });
  after(async () => app?.close().catch((err) => console.warn("cleanup:", err.message)));

  it("has no file operations until its folder is added as a vault, and keeps the file open then", async () => {
    assert.equal(await app.browser.execute(() => document.querySelector(".sb-vault-row button") === null), true);
    await clickText(app, "button.sb-switcher-btn", "切换书架");
    await clickText(app, ".sb-switcher-list button", "将所在文件夹加入书架");
    await until(app, "the folder did not open as a vault", async () =>
      app.browser.execute(() => document.querySelector('.sb-vault-row button[aria-label="排序"]') !== null),
    );
    const vaults = await app.call<{ path: string }[]>("list_vaults");
    assert.deepEqual(vaults.map((v) => v.path), [app.dirs.vault]);
    // The document is read again under its new vault; it must come back, not stay empty.
    await until(app, "the file did not stay open", async () => /窗外的雨/.test(await editorText(app)));
    assert.match(await breadcrumb(app), /散文/);
  });
});

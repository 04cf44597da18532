// The history pane in the real application: a named snapshot, restoring it over newer text (which is
// kept as an automatic record first), a snapshot opened read-only beside the document, and the trash.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { App, launchApp, withSession } from "../lib/app.ts";
import { FakeFileManager } from "../lib/fileManager.ts";
import { clickText, screenshot, toastText, until } from "../lib/page.ts";

const chapter = "# 第一章\n\n清晨的雾气还没有散去。\n";

interface Entry {
  id: string;
  label: string | null;
  isAuto: boolean;
}

const panelText = (app: App, panel: "main" | "side") =>
  app.browser.execute((sel: string) => document.querySelector(sel)?.textContent ?? "", `.${panel}-panel .ProseMirror`);

const texts = (app: App, selector: string) =>
  app.browser.execute((sel: string) => [...document.querySelectorAll(sel)].map((e) => e.textContent ?? ""), selector);

const historyFolder = (app: App) => join(app.dirs.vault, ".history/a.md");
const meta = (app: App): { entries: Entry[]; trash: Entry[] } =>
  JSON.parse(readFileSync(join(historyFolder(app), "meta.json"), "utf8"));
const snapshotText = (app: App, id: string) => readFileSync(join(historyFolder(app), `${id}.md`), "utf8");
const onDisk = (app: App) => readFileSync(join(app.dirs.vault, "a.md"), "utf8");

/** Puts the cursor at the end of the panel's first paragraph and types (no letter twice in a row: WebDriver drops the repeat). */
async function typeInto(app: App, panel: "main" | "side", text: string) {
  await (await app.browser.$(`.${panel}-panel .ProseMirror p`)).click();
  await app.browser.keys(["End", ...text.split("")]);
}

/** Opens the row menu of the entry with `id` by its "more" button. */
async function openRowMenu(app: App, id: string) {
  await app.browser.execute((id: string) => {
    (document.querySelector(`.hp-row[data-id="${id}"] .hp-more`) as HTMLElement).click();
  }, id);
}

async function rowMenu(app: App, id: string, item: string) {
  await openRowMenu(app, id);
  await clickText(app, ".context-menu-item", item);
}

async function takeSnapshot(app: App, name: string): Promise<Entry> {
  await clickText(app, "button.hp-new-btn", "新建快照");
  await (await app.browser.$("input.hp-name")).waitForExist({ timeout: 5000 });
  await app.browser.keys([...name.split(""), "Enter"]);
  await until(app, `the snapshot ${name} is not listed`, async () => (await texts(app, ".hp-section .hp-title")).includes(name));
  const entry = meta(app).entries.find((e) => e.label === name);
  assert.ok(entry, `no ${name} in meta.json`);
  return entry;
}

describe("history pane", () => {
  let app: App;
  let draft: Entry;
  before(async () => {
    app = await launchApp({ vault: { "a.md": chapter }, prepare: withSession });
    await until(app, "the document did not open", async () => (await panelText(app, "main")).includes("清晨的雾气"));
    await (await app.browser.$('.rail-btn[aria-label="历史记录"]')).click();
    await until(app, "the history pane is not shown", async () => (await texts(app, ".hp-empty")).includes("暂无快照"));
  });
  after(() => app?.close());

  it("restores a named snapshot over newer text, keeping that text as an automatic record", async () => {
    await typeInto(app, "main", "abc");
    await until(app, "the typing was not saved", () => onDisk(app).includes("散去。abc"));
    draft = await takeSnapshot(app, "draft");
    assert.match(snapshotText(app, draft.id), /散去。abc\n$/);

    // Restored while the newer text is still unsaved.
    await typeInto(app, "main", "def");
    await openRowMenu(app, draft.id);
    await screenshot(app, "history-row-menu");
    await clickText(app, ".context-menu-item", "恢复此版本");
    await until(app, "no restore question", async () => (await texts(app, ".dialog-title")).includes("恢复此版本？"));
    await screenshot(app, "history-restore-question");
    await clickText(app, ".dialog-card button", "确认恢复");

    await until(app, "the document does not show the snapshot", async () => !(await panelText(app, "main")).includes("def"));
    assert.match(await panelText(app, "main"), /散去。abc/);
    const records = meta(app).entries.filter((e) => e.isAuto);
    assert.equal(records.length, 1);
    assert.match(snapshotText(app, records[0].id), /散去。abcdef\n$/);
    await until(app, "the automatic record is not listed", async () => (await texts(app, ".hp-row.is-auto")).length === 1);
    // Past the save delay: the unsaved text never comes back over the restored file.
    await new Promise((r) => setTimeout(r, 1600));
    assert.equal(onDisk(app), snapshotText(app, draft.id));
    await screenshot(app, "history-after-restore");
  });

  it("opens a snapshot read-only beside the document", async () => {
    const before = onDisk(app);
    await rowMenu(app, draft.id, "在新分页中打开");
    await until(app, "the snapshot did not open beside", async () => (await panelText(app, "side")).includes("散去。abc"));
    assert.deepEqual(await texts(app, ".side-panel .editor-readonly-title"), ["📷 draft"]);
    assert.match((await texts(app, ".breadcrumb"))[0], /只读预览/);
    const editable = await app.browser.execute(() => document.querySelector(".side-panel .ProseMirror")?.getAttribute("contenteditable"));
    assert.equal(editable, "false");

    await typeInto(app, "side", "qrs");
    await new Promise((r) => setTimeout(r, 1300));
    assert.doesNotMatch(await panelText(app, "side"), /qrs/);
    assert.equal(snapshotText(app, draft.id), before);
    assert.equal(onDisk(app), before);
    // The pane keeps the document's history while the preview has the focus.
    assert.ok((await texts(app, ".hp-section .hp-title")).includes("draft"));
    assert.equal(await app.browser.execute(() => (document.querySelector(".hp-new-btn") as HTMLButtonElement).disabled), true);
    await screenshot(app, "history-preview");

    await (await app.browser.$(".panel-close")).click();
    await until(app, "the side panel did not close", async () =>
      app.browser.execute(() => document.querySelector(".side-panel") === null),
    );
  });

  it("shows the document's snapshot folder in the file manager", async () => {
    const fileManager = await FakeFileManager.start();
    try {
      await rowMenu(app, draft.id, "在文件管理器中显示");
      await until(app, "the file manager was not asked", () => fileManager.requests.length > 0);
      assert.deepEqual(
        fileManager.requests.map((r) => [r.method, r.uris.map((u) => fileURLToPath(u))]),
        [["ShowFolders", [historyFolder(app)]]],
      );
    } finally {
      fileManager.stop();
    }
  });

  it("deletes into the trash, restores from it, and purges", async () => {
    await rowMenu(app, draft.id, "删除");
    await until(app, "the snapshot is still listed", async () => !(await texts(app, ".hp-section .hp-title")).includes("draft"));
    await (await app.browser.$(".hp-trash-toggle")).click();
    await until(app, "the trash does not list it", async () => (await texts(app, ".hp-trash-list .hp-title")).includes("draft"));
    assert.deepEqual(meta(app).trash.map((e) => e.id), [draft.id]);

    await clickText(app, `.hp-trash-row[data-id="${draft.id}"] button`, "恢复");
    await until(app, "the snapshot did not come back", async () => (await texts(app, ".hp-section .hp-title"))[0] === "draft");
    assert.deepEqual(await texts(app, ".hp-trash-list .hp-empty"), ["暂无已删除快照"]);
    assert.deepEqual(meta(app).trash, []);

    const second = await takeSnapshot(app, "second");
    await rowMenu(app, second.id, "删除");
    await until(app, "the trash does not list the second", async () => (await texts(app, ".hp-trash-list .hp-title")).includes("second"));
    await screenshot(app, "history-trash");
    await clickText(app, `.hp-trash-row[data-id="${second.id}"] button`, "删除");
    await until(app, "the purged snapshot is still in the trash", async () => (await texts(app, ".hp-trash-list .hp-title")).length === 0);
    assert.deepEqual(meta(app).trash, []);
    assert.equal(existsSync(join(historyFolder(app), `${second.id}.md`)), false);
    assert.ok(meta(app).entries.some((e) => e.id === draft.id));
  });

  it("does not restore when the current text cannot be recorded first, and says why", async () => {
    await typeInto(app, "main", "xyz");
    await until(app, "the typing was not saved", () => onDisk(app).includes("散去。abcxyz"));
    const before = onDisk(app);
    // The index cannot be rewritten while a folder stands in its place.
    const index = join(historyFolder(app), "meta.json");
    const kept = readFileSync(index, "utf8");
    rmSync(index);
    mkdirSync(index);
    try {
      await rowMenu(app, draft.id, "恢复此版本");
      await clickText(app, ".dialog-card button", "确认恢复");
      await until(app, "the refusal was not shown", async () => (await toastText(app)).includes("未恢复此版本"));
      assert.match(await toastText(app), /留存快照失败：meta write failed/);
      await screenshot(app, "history-restore-refused");
      assert.equal(onDisk(app), before);
      assert.match(await panelText(app, "main"), /散去。abcxyz/);
    } finally {
      rmSync(index, { recursive: true });
      writeFileSync(index, kept);
    }
  });
});

describe("a file opened from outside any vault", () => {
  let app: App;
  before(async () => {
    app = await launchApp({ vault: { "散文.md": "窗外的雨\n" }, args: ["{vault}/散文.md"] });
    await until(app, "the outside file did not open", async () => (await panelText(app, "main")).includes("窗外的雨"));
  });
  after(() => app?.close());

  it("offers no history", async () => {
    const rail = await app.browser.execute(() => [...document.querySelectorAll(".rail-btn")].map((b) => b.getAttribute("aria-label")));
    assert.deepEqual(rail, ["书架", "大纲", "专注模式"]);
    assert.equal(await app.browser.execute(() => document.querySelector(".history-pane") === null), true);
  });
});

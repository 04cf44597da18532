// The find and replace panel in the real application: document search, jumping, replacing with
// undo, vault search and vault-wide replacement.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { App, launchApp, withSession } from "../lib/app.ts";
import { clickText, fill, screenshot, toastText, until } from "../lib/page.ts";

const launch = (vault: Record<string, string>) => launchApp({ vault, prepare: withSession });

const files = {
  "a.md": "# 第一章\n\nab ab\n\nabc\n",
  "notes/b.md": "第一行\n\n清晨 abc 雾气\n",
  "c.md": "只有这里有独有词。\n",
};

const text = (app: App, selector: string) =>
  app.browser.execute((s: string) => document.querySelector(s)?.textContent ?? "", selector);
const editorText = (app: App) => text(app, ".editor-panel.focused .ProseMirror");
const texts = (app: App, selector: string) =>
  app.browser.execute((s: string) => [...document.querySelectorAll(s)].map((e) => e.textContent ?? ""), selector);
const summary = (app: App) => text(app, ".find-summary");
const onDisk = (app: App, rel: string) => readFileSync(join(app.dirs.vault, rel), "utf8");

/** Replaces the search field's text as typed keys, so every keystroke runs the query. */
async function search(app: App, query: string) {
  const clear = await app.browser.$(".find-clear");
  if (await clear.isExisting()) await clear.click();
  await openFindPanel(app);
  await app.browser.keys(query.split(""));
}

async function toggle(app: App, label: string) {
  const sw = await app.browser.$(`//label[contains(@class,"find-switch")][span[text()="${label}"]]`);
  await sw.click();
}

const clickButton = (app: App, label: string) => clickText(app, "button", label);
const setReplacement = (app: App, value: string) => fill(app, 'input[placeholder="替换为…"]', value);

async function openFindPanel(app: App) {
  await app.browser.keys(["Control", "f"]);
  await until(app, "Ctrl+F did not focus the search field", () =>
    app.browser.execute(() => document.activeElement?.classList.contains("find-input") ?? false),
  );
}

// Focus without a click: a click at the paragraph's centre may land on the selection toolbar or a toast.
const focusEditor = (app: App) =>
  app.browser.execute(() => (document.querySelector(".editor-panel.focused .ProseMirror") as HTMLElement).focus());

const selected = (app: App) => app.browser.execute(() => window.getSelection()?.toString() ?? "");

describe("the find panel", () => {
  let app: App;
  before(async () => {
    app = await launch(files);
    await until(app, "a.md was not restored", async () => (await editorText(app)).includes("ab ab"));
    await (await app.browser.$(".editor-panel .ProseMirror p")).click();
    await app.browser.keys(["Control", "f"]);
    await openFindPanel(app);
  });
  after(() => app?.close());

  it("lists one row per text run with every occurrence marked, and highlights the editor", async () => {
    await search(app, "ab");
    await until(app, "no summary", async () => (await summary(app)) === "2 处匹配");
    const rows = await app.browser.execute(() =>
      [...document.querySelectorAll(".find-row")].map((r) => [r.textContent, r.querySelectorAll("mark").length]),
    );
    assert.deepEqual(rows, [
      ["ab ab", 2],
      ["abc", 1],
    ]);
    const marks = () =>
      app.browser.execute(() =>
        [...document.querySelectorAll(".ProseMirror .search-match")].map((m) => [m.textContent, m.classList.contains("search-match-active")]),
      );
    await until(app, "the editor shows no highlights", async () => (await marks()).length === 2);
    assert.deepEqual(await marks(), [
      ["ab", true],
      ["ab", false],
    ]);
    await screenshot(app, "find-document");
  });

  it("reads slash queries as regular expressions; one that does not compile finds nothing quietly", async () => {
    await search(app, "/a.c/");
    await until(app, "/a.c/ did not find abc", async () => (await summary(app)) === "1 处匹配");
    assert.equal(await text(app, ".find-row mark"), "abc");
    await search(app, "/a(/");
    await until(app, "/a(/ should find nothing", async () => (await summary(app)) === "无匹配结果");
    assert.equal(await toastText(app), "");
  });

  it("Enter in the field steps through the matches and leaves the document alone", async () => {
    await search(app, "ab");
    await until(app, "ab found nothing", async () => (await summary(app)) !== "");
    const before = await editorText(app);
    await app.browser.keys(["Enter"]);
    await app.browser.keys(["Enter"]);
    await until(app, "no match became active", async () => (await text(app, ".search-match-active")) !== "");
    assert.equal(await app.browser.execute(() => document.activeElement?.classList.contains("find-input") ?? false), true);
    assert.equal(await editorText(app), before);
    assert.equal(onDisk(app, "a.md"), files["a.md"]);
  });

  it("fuzzy ac spans abc, and a click on a row selects the match in the editor", async () => {
    await toggle(app, "近似匹配");
    await search(app, "ac");
    await until(app, "fuzzy ac found nothing", async () => (await summary(app)) === "1 处匹配");
    assert.equal(await text(app, ".find-row mark"), "abc");
    await (await app.browser.$(".find-row")).click();
    await until(app, "the match was not selected", async () => (await selected(app)) === "abc");
    await toggle(app, "近似匹配");
  });

  it("replaces all matches in one step that one Ctrl+Z undoes, and replaces one at a time", async () => {
    await search(app, "ab");
    await until(app, "no matches", async () => (await summary(app)) === "2 处匹配");
    await clickButton(app, "替换");
    await setReplacement(app, "甲");
    await clickButton(app, "全部替换");
    await until(app, "not everything was replaced", async () => (await editorText(app)).includes("甲 甲甲c"));
    assert.equal(await summary(app), "无匹配结果");
    await focusEditor(app);
    await app.browser.keys(["Control", "z"]);
    await until(app, "one undo did not bring the text back", async () => (await editorText(app)).includes("ab ababc"));
    await until(app, "highlights did not follow the undo", async () => (await summary(app)) === "2 处匹配");
    await clickButton(app, "替换此条");
    await until(app, "replace this did not replace the first", async () => (await editorText(app)).includes("甲 ababc"));
    await focusEditor(app);
    await app.browser.keys(["Control", "z"]);
    await until(app, "undo", async () => (await editorText(app)).includes("ab ababc"));
  });

  it("follows typing in the document: a new occurrence is marked, a broken one is not", async () => {
    await search(app, "ab");
    await until(app, "no matches", async () => (await summary(app)) === "2 处匹配");
    const rows = () =>
      app.browser.execute(() =>
        [...document.querySelectorAll(".find-row")].map((r) => [r.textContent, r.querySelectorAll("mark").length]),
      );
    const marks = () => texts(app, ".ProseMirror .search-match");
    // The caret at the end of the "abc" paragraph.
    await app.browser.execute(() => {
      const editor = document.querySelector(".editor-panel.focused .ProseMirror") as HTMLElement;
      const paragraph = [...editor.querySelectorAll("p")].find((p) => p.textContent === "abc")!;
      editor.focus();
      getSelection()!.collapse(paragraph.lastChild!, paragraph.lastChild!.textContent!.length);
    });
    await app.browser.keys([" ", "a", "b"]);
    await until(app, "the typed occurrence is not listed", async () => JSON.stringify(await rows()) === '[["ab ab",2],["abc ab",2]]');
    assert.deepEqual(await marks(), ["ab", "ab"]);
    await screenshot(app, "find-follows-typing");
    await app.browser.keys(["Backspace"]);
    await until(app, "the broken occurrence is still listed", async () => JSON.stringify(await rows()) === '[["ab ab",2],["abc a",1]]');
    // One key at a time: of two quick deletions at a trailing space one is lost (an open fault).
    await app.browser.keys(["Backspace"]);
    await until(app, "the first Backspace was not taken", async () => (await editorText(app)).endsWith("abc "));
    await app.browser.keys(["Backspace"]);
    await until(app, "the rows did not come back", async () => JSON.stringify(await rows()) === '[["ab ab",2],["abc",1]]');
    assert.equal(await summary(app), "2 处匹配");
    await until(app, "the restored text was not saved", () => onDisk(app, "a.md") === files["a.md"]);
  });

  it("re-runs the query when the scope switches, and groups vault hits per file", async () => {
    await search(app, "ab");
    await until(app, "document mode", async () => (await summary(app)) === "2 处匹配");
    await toggle(app, "搜索当前书架");
    await until(app, "vault mode did not search the vault", async () => (await summary(app)) === "2 个文件 · 3 处匹配");
    const groups = await app.browser.execute(() =>
      [...document.querySelectorAll(".find-group-head")].map((g) => g.textContent),
    );
    assert.deepEqual(groups.sort(), ["a.md2 处", "notes/b.md1 处"]);
    await screenshot(app, "find-vault");
    await toggle(app, "搜索当前书架");
    await until(app, "back in document mode", async () => (await summary(app)) === "2 处匹配");
  });

  it("opens a hit in a closed file and selects its match", async () => {
    await toggle(app, "搜索当前书架");
    await search(app, "雾气");
    await until(app, "no vault hit", async () => (await summary(app)) === "1 个文件 · 1 处匹配");
    await (await app.browser.$(".find-group .find-row")).click();
    await until(app, "b.md did not open", async () => (await editorText(app)).includes("清晨 abc 雾气"));
    await until(app, "the hit was not selected", async () => (await selected(app)) === "雾气");
    await screenshot(app, "find-vault-jump");
  });

  it("replaces across the vault after confirmation, even with no match in the focused document", async () => {
    await search(app, "独有词");
    await until(app, "no vault hit", async () => (await summary(app)) === "1 个文件 · 1 处匹配");
    await setReplacement(app, "新词");
    await clickButton(app, "全部替换");
    const dialog = await app.browser.$('[role="dialog"]');
    await dialog.waitForExist({ timeout: 5000 });
    assert.equal(await text(app, ".dialog-title"), "确认全部替换");
    assert.equal(await text(app, ".dialog-body"), "将在 1 个文件 中替换 1 处匹配项。此操作不可撤销。");
    assert.deepEqual(
      await app.browser.execute(() => [...document.querySelectorAll(".dialog-body b")].map((b) => b.textContent)),
      ["1 个文件", "1 处"],
    );
    await screenshot(app, "find-vault-confirm");
    await clickButton(app, "确认");
    await until(app, "c.md was not rewritten", () => onDisk(app, "c.md") === "只有这里有新词。\n");
    await until(app, "the vault was not searched again", async () => (await summary(app)) === "无匹配结果");
  });

  it("reloads an open clean document the vault replacement changed", async () => {
    await search(app, "雾气");
    await until(app, "no vault hit", async () => (await summary(app)) === "1 个文件 · 1 处匹配");
    await setReplacement(app, "晨光");
    await clickButton(app, "全部替换");
    await clickButton(app, "确认");
    await until(app, "b.md was not rewritten", () => onDisk(app, "notes/b.md") === "第一行\n\n清晨 abc 晨光\n");
    await until(app, "the open document was not reloaded", async () => (await editorText(app)).includes("清晨 abc 晨光"));
  });
});

describe("the find panel beside a read-only snapshot preview", () => {
  let app: App;
  before(async () => {
    app = await launch({ "a.md": "# 第一章\n\n清晨的雾气。\n" });
    await until(app, "a.md was not restored", async () => (await editorText(app)).includes("清晨的雾气"));
  });
  after(() => app?.close());

  it("offers no replacing while the preview has the focus", async () => {
    await (await app.browser.$('.rail-btn[aria-label="历史记录"]')).click();
    await clickText(app, "button.hp-new-btn", "新建快照");
    await (await app.browser.$("input.hp-name")).waitForExist({ timeout: 5000 });
    await app.browser.keys(["草", "稿", "Enter"]);
    await until(app, "the snapshot is not listed", async () => (await texts(app, ".hp-section .hp-title")).includes("草稿"));
    await app.browser.execute(() => (document.querySelector(".hp-row .hp-more") as HTMLElement).click());
    await clickText(app, ".context-menu-item", "在新分页中打开");
    await until(app, "the preview did not open", async () => (await text(app, ".side-panel .ProseMirror")).includes("清晨的雾气"));
    // A press makes a panel the focused one; the side panel may still be sliding in.
    const press = (panel: string) =>
      app.browser.execute((sel: string) => {
        document.querySelector(sel)!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
      }, `.${panel}-panel .editor-panel`);
    await press("side");
    await openFindPanel(app);
    await search(app, "雾气");
    await until(app, "the preview was not searched", async () => (await summary(app)) === "1 处匹配");
    assert.deepEqual(await texts(app, ".find-replace-toggle"), []);
    await screenshot(app, "find-readonly-preview");
    await press("main");
    await until(app, "the main editor offers no replacing", async () => (await texts(app, ".find-replace-toggle")).length === 1);
  });
});

describe("vault search while the writer types", () => {
  // Every line holds 春天, so the first keystrokes' scans build long answers; the whole query
  // stands in one file only.
  const line = "春天来了，河水慢慢地流过城市的边缘，夜晚的风吹进窗子。\n";
  const vault: Record<string, string> = { "a.md": "# 春\n\n正文。\n", "story.md": "一个春天的故事。\n" };
  for (let i = 0; i < 300; i++) vault[`notes/${i}.md`] = line.repeat(300);
  let app: App;
  before(async () => {
    app = await launch(vault);
    await until(app, "a.md was not restored", async () => (await editorText(app)).includes("正文"));
    await openFindPanel(app);
    // The panel may still be sliding in: the switch is pressed without waiting for its place.
    await app.browser.execute(() =>
      [...document.querySelectorAll(".find-switch")].find((l) => l.textContent === "搜索当前书架")!.querySelector("input")!.click(),
    );
  });
  after(() => app?.close());

  it("has the host stop the scans of the queries each keystroke superseded", async () => {
    // Record what the page asks the host and how each search ends, then type five characters at once.
    await app.browser.execute(() => {
      const log: { cmd: string; id: string; query?: string; outcome?: string }[] = [];
      (window as any).__searchLog = log;
      const handler = (window as any).webkit.messageHandlers.velmar;
      const proto = Object.getPrototypeOf(handler);
      const post = proto.postMessage;
      proto.postMessage = function (message: any) {
        const reply = post.call(this, message);
        const { cmd, args } = message;
        if (cmd === "search_vault" || cmd === "cancel_search") {
          const entry: (typeof log)[number] = { cmd, id: args.searchId, query: args.query };
          log.push(entry);
          reply.then(
            () => (entry.outcome = "answered"),
            (e: any) => (entry.outcome = typeof e === "string" ? e : e?.message),
          );
        }
        return reply;
      };
      const input = document.querySelector<HTMLInputElement>(".find-input")!;
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      for (const query of ["春", "春天", "春天的", "春天的故", "春天的故事"]) {
        setValue.call(input, query);
        input.dispatchEvent(new Event("input", { bubbles: true }));
      }
    });
    await until(app, "the last query's hit is not shown", async () => (await summary(app)) === "1 个文件 · 1 处匹配", 60000);
    type Entry = { cmd: string; id: string; query: string; outcome?: string };
    const log = () => app.browser.execute(() => (window as any).__searchLog as Entry[]);
    await until(app, "a search never ended", async () => (await log()).every((e) => e.outcome !== undefined), 60000);
    const entries = await log();
    const searches = entries.filter((e) => e.cmd === "search_vault");
    const cancelled = entries.filter((e) => e.cmd === "cancel_search").map((e) => e.id);
    assert.deepEqual(
      searches.map((s) => s.query),
      ["春", "春天", "春天的", "春天的故", "春天的故事"],
    );
    assert.deepEqual(cancelled, searches.slice(0, 4).map((s) => s.id), "each superseded search is called off");
    // The four superseded scans ended without an answer: the second to fourth were called off
    // while they waited behind the first, which stopped part way (or, on a fast machine, was
    // already done when its cancellation came).
    assert.deepEqual(
      searches.slice(1, 4).map((s) => s.outcome),
      ["search cancelled", "search cancelled", "search cancelled"],
    );
    assert.ok(["search cancelled", "answered"].includes(searches[0]!.outcome!));
    assert.equal(searches[4]!.outcome, "answered");
    assert.deepEqual(await texts(app, ".find-group-head"), ["story.md1 处"]);
    await screenshot(app, "find-vault-typed");
  });

  it("draws only the result groups near the view; a group scrolled back has its rows and its state", async () => {
    await app.browser.execute(() => {
      const input = document.querySelector<HTMLInputElement>(".find-input")!;
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, "春天");
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await until(app, "the vault hits are not listed", async () => /^301 个文件/.test(await summary(app)), 60000);
    // The first group with more hits than it shows is expanded to all of them.
    const expandedGroup = () =>
      app.browser.execute(() => {
        const group = [...document.querySelectorAll(".find-group")].find((g) => g.querySelectorAll(".find-row").length > 5);
        return group ? { rows: group.querySelectorAll(".find-row").length, height: group.getBoundingClientRect().height } : null;
      });
    await app.browser.execute(() => (document.querySelector(".find-expand") as HTMLElement).click());
    await until(app, "the group did not expand", async () => (await expandedGroup())?.rows === 300);
    const drawn = (await expandedGroup())!;
    // Scrolled to the end a frame at a time (the list grows as its end comes into view).
    const far = await app.browser.executeAsync((done: (r: { groups: number; rows: number; height: number; allRows: number }) => void) => {
      const list = document.querySelector(".find-results")!;
      let scroller: HTMLElement | null = list.parentElement;
      while (scroller && scroller.scrollHeight <= scroller.clientHeight) scroller = scroller.parentElement;
      const expanded = [...document.querySelectorAll(".find-group")].find((g) => g.querySelectorAll(".find-row").length > 5)!;
      let steps = 0;
      const step = () => {
        const groups = document.querySelectorAll(".find-group").length;
        if (groups === 301 || steps++ > 60) {
          // Two frames more for the groups that left the view.
          return requestAnimationFrame(() =>
            requestAnimationFrame(() =>
              setTimeout(() =>
                done({
                  groups,
                  rows: expanded.querySelectorAll(".find-row").length,
                  height: expanded.getBoundingClientRect().height,
                  allRows: document.querySelectorAll(".find-row").length,
                }),
              100),
            ),
          );
        }
        scroller!.scrollTop = scroller!.scrollHeight;
        requestAnimationFrame(() => setTimeout(step, 50));
      };
      step();
    });
    assert.equal(far.groups, 301);
    assert.equal(far.rows, 0, "a group far from the view still has its rows");
    assert.ok(Math.abs(far.height - drawn.height) <= 1, `the group's box changed height: ${drawn.height} -> ${far.height}`);
    assert.ok(far.allRows < 301 * 5, `${far.allRows} rows are drawn`);
    await screenshot(app, "find-vault-scrolled-end");
    await app.browser.execute(() => {
      let scroller: HTMLElement | null = document.querySelector(".find-results")!.parentElement;
      while (scroller && scroller.scrollHeight <= scroller.clientHeight) scroller = scroller.parentElement;
      scroller!.scrollTop = 0;
    });
    await until(app, "the expanded group did not come back whole", async () => (await expandedGroup())?.rows === 300);
  });
});

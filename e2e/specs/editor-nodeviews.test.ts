// The editor's own controls inside a document, in the real application: code blocks, task boxes,
// formulas, footnotes and the table of contents.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import type { App } from "../lib/app.ts";
import { clickOn, launchOnDocument, pressKey, typeText, waitForDisk } from "../lib/editor.ts";
import { editorText, screenshot } from "../lib/page.ts";

const text = [
  "# 控件",
  "<toc>\n</toc>",
  "## 代码",
  "```\nlet a = 1;\n```",
  "- [ ] 待办事项",
  "行内公式 $a+b$ 在此。",
  "$$\nx^2\n$$",
  "带注脚的句子[^1]。",
  '<fn-def data-id="1">\n注脚的内容\n</fn-def>',
].join("\n\n");

const clipboard = (app: App) =>
  app.browser.executeAsync((done: (t: string) => void) => {
    navigator.clipboard.readText().then(done, (e) => done(`failed: ${e}`));
  });

describe("node views", () => {
  let app: App;
  before(async () => {
    app = await launchOnDocument({ "a.md": text }, "a.md", "待办事项");
  });
  after(async () => app?.close());

  it("draws every control", async () => {
    await app.browser.waitUntil(async () => (await app.browser.execute(() => document.querySelectorAll(".editor-panel .katex").length)) === 2, {
      timeout: 10000,
      timeoutMsg: "the formulas were not drawn",
    });
    await screenshot(app, "editor-nodeviews");
    const toc = await app.browser.execute(() => [...document.querySelectorAll(".pm-toc-entry")].map((e) => e.textContent));
    assert.deepEqual(toc, ["控件", "代码"]);
  });

  it("code block: a language from the list, copy with a check mark, delete", async () => {
    await clickOn(app, ".pm-code-language");
    const search = await app.browser.$(".pm-language-picker input");
    await search.waitForDisplayed({ timeout: 3000 });
    await typeText("rus");
    await pressKey("Down");
    await pressKey("Return");
    await waitForDisk(app, "a.md", (t) => t.includes("```rust\nlet a = 1;\n```"), "the language was not set");

    await clickOn(app, '.pm-code-block [aria-label="复制"]');
    await app.browser.waitUntil(async () => app.browser.execute(() => document.querySelector(".pm-code-block .copied") !== null), {
      timeout: 3000,
      timeoutMsg: "no check mark",
    });
    assert.equal(await clipboard(app), "let a = 1;");
    await app.browser.waitUntil(async () => app.browser.execute(() => document.querySelector(".pm-code-block .copied") === null), {
      timeout: 4000,
      timeoutMsg: "the check mark stayed",
    });

    await clickOn(app, '.pm-code-block [aria-label="删除"]');
    await waitForDisk(app, "a.md", (t) => !t.includes("let a = 1;"), "the code block was not deleted");
  });

  it("task box toggles the item", async () => {
    await clickOn(app, ".task-checkbox");
    await waitForDisk(app, "a.md", (t) => t.includes("- [x] 待办事项"), "the task was not checked");
  });

  it("inline formula: a click edits its source", async () => {
    await clickOn(app, ".pm-math-inline");
    const field = await app.browser.$(".pm-math-inline input");
    await field.waitForDisplayed({ timeout: 3000 });
    await pressKey("ctrl+a");
    await typeText("c^2");
    await pressKey("Return");
    await waitForDisk(app, "a.md", (t) => t.includes("行内公式 $c^2$ 在此。"), "the formula was not saved");
    await app.browser.waitUntil(async () => app.browser.execute(() => document.querySelector(".pm-math-inline .katex") !== null), {
      timeout: 5000,
      timeoutMsg: "the new formula was not drawn",
    });
  });

  it("display formula: a live preview while typing, saved when the field is left", async () => {
    await clickOn(app, ".pm-math-source");
    await pressKey("End");
    await typeText("+y");
    await app.browser.waitUntil(
      async () => (await app.browser.execute(() => document.querySelector(".pm-math-preview annotation")?.textContent)) === "x^2+y",
      { timeout: 3000, timeoutMsg: "the preview did not follow the typing" },
    );
    await (await app.browser.$(".editor-panel h1")).click();
    await waitForDisk(app, "a.md", (t) => t.includes("$$\nx^2+y\n$$"), "the formula was not saved");
  });

  it("footnote: hover shows its text, a click edits it", async () => {
    await (await app.browser.$(".pm-footnote-ref")).moveTo();
    const popover = await app.browser.$(".pm-footnote-popover");
    await popover.waitForDisplayed({ timeout: 3000 });
    assert.equal(await popover.getText(), "注脚的内容");
    await clickOn(app, ".pm-footnote-ref");
    const area = await app.browser.$(".pm-footnote-editor");
    await area.waitForDisplayed({ timeout: 3000 });
    // Keys typed before the field takes the focus would go to the document instead.
    await app.browser.waitUntil(
      () => app.browser.execute(() => document.activeElement?.closest(".pm-footnote-editor") != null),
      { timeout: 3000, timeoutMsg: "the footnote editor did not take the focus" },
    );
    // ASCII: xdotool types other characters by remapping a spare key, which the window may read
    // before it has seen the new keymap.
    await typeText(" more");
    // Escape only once the last typed character has reached the field.
    await app.browser.waitUntil(
      () => app.browser.execute(() => (document.querySelector(".pm-footnote-editor") as HTMLTextAreaElement).value.endsWith(" more")),
      { timeout: 3000, timeoutMsg: "the typed text did not reach the footnote editor" },
    );
    await pressKey("Escape");
    await waitForDisk(app, "a.md", (t) => t.includes('<fn-def data-id="1">\n注脚的内容 more\n</fn-def>'), "the footnote text was not saved");
  });

  it("footnote definition: its number leads to the reference", async () => {
    await clickOn(app, ".pm-footnote-def-label");
    await app.browser.waitUntil(async () => app.browser.execute(() => document.querySelector(".pm-footnote-ref-flash") !== null), {
      timeout: 3000,
      timeoutMsg: "the reference was not highlighted",
    });
    // The highlight fades after its time; by then the smooth scroll has settled for the next test.
    await app.browser.waitUntil(async () => app.browser.execute(() => document.querySelector(".pm-footnote-ref-flash") === null), {
      timeout: 3000,
      timeoutMsg: "the highlight stayed",
    });
  });

  it("table of contents follows the headings and deletes itself", async () => {
    await (await app.browser.$(".editor-panel h2")).click();
    await pressKey("End");
    await typeText("abc");
    await app.browser.waitUntil(
      async () => JSON.stringify(await app.browser.execute(() => [...document.querySelectorAll(".pm-toc-entry")].map((e) => e.textContent))) === JSON.stringify(["控件", "代码abc"]),
      { timeout: 3000, timeoutMsg: "the table of contents did not follow" },
    );
    await clickOn(app, '.pm-toc [aria-label="删除"]');
    await waitForDisk(app, "a.md", (t) => !t.includes("<toc>"), "the table of contents was not deleted");
    assert.doesNotMatch(await editorText(app), /目录/);
  });
});

// Formulas in the real application: drawn by KaTeX in a document that was opened, and edited in place.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import type { App } from "../lib/app.ts";
import { launchOnDocument } from "../lib/editor.ts";
import { screenshot } from "../lib/page.ts";

const formulas = "# 公式\n\n质能方程 $E=mc^2$ 写在这里。\n\n$$\n\\int_0^1 x\\,dx = \\frac{1}{2}\n$$\n";

describe("formulas in an opened document", () => {
  let app: App;
  before(async () => {
    app = await launchOnDocument({ "a.md": formulas, "b.md": "# 其他\n\n另一篇 $a+b$。\n" }, "a.md", "质能方程");
  });
  after(async () => app?.close());

  const drawn = () =>
    app.browser.execute(() => ({
      inline: document.querySelectorAll(".editor-panel .pm-math-inline .katex").length,
      display: document.querySelectorAll(".editor-panel .pm-math-block .katex-display").length,
    }));

  it("draws the formulas of the document opened at start", async () => {
    await app.browser.waitUntil(
      async () => {
        const { inline, display } = await drawn();
        return inline === 1 && display === 1;
      },
      { timeout: 10000, timeoutMsg: "the formulas stayed as source" },
    );
    await screenshot(app, "editor-formulas");
  });

  it("draws the formulas of a document opened afterwards", async () => {
    const item = await app.browser.$(".sb-article*=b");
    await item.click();
    await app.browser.waitUntil(async () => (await app.browser.execute(() => document.querySelector(".editor-panel .ProseMirror")?.textContent ?? "")).includes("另一篇"), {
      timeout: 10000,
      timeoutMsg: "b.md was not opened",
    });
    await app.browser.waitUntil(async () => (await drawn()).inline === 1, { timeout: 10000, timeoutMsg: "b.md's formula stayed as source" });
  });
});

describe("a document with formulas opened after one without", () => {
  let app: App;
  before(async () => {
    app = await launchOnDocument({ "plain.md": "# 无公式\n\n正文。\n", "a.md": formulas }, "plain.md", "正文");
  });
  after(async () => app?.close());

  it("is shown with KaTeX's stylesheet and faces already in, so no later arrival lays the page out again", async () => {
    // Taken in the microtask after the document's text is put in, before any frame shows it.
    const atShowing = await app.browser.executeAsync((done: (faces: string[] | string) => void) => {
      const editor = document.querySelector(".editor-panel .ProseMirror")!;
      const observer = new MutationObserver(() => {
        if (!editor.textContent!.includes("质能方程")) return;
        observer.disconnect();
        const faces: string[] = [];
        document.fonts.forEach((face) => {
          if (face.family.replace(/["']/g, "").startsWith("KaTeX_")) faces.push(`${face.family} ${face.weight} ${face.style} ${face.status}`);
        });
        done(faces);
      });
      observer.observe(editor, { childList: true, subtree: true, characterData: true });
      const item = document.querySelector<HTMLElement>(".sb-article[data-path$='/a.md']");
      if (!item) return done("a.md is not in the article list");
      item.click();
    });
    assert.ok(Array.isArray(atShowing), String(atShowing));
    assert.ok(atShowing.length > 0, "KaTeX's faces were not declared when the document was shown");
    assert.deepEqual(atShowing.filter((face) => !face.endsWith(" loaded")), []);
    await app.browser.waitUntil(async () => (await app.browser.$$(".editor-panel .katex")).length === 2, {
      timeout: 10000,
      timeoutMsg: "the formulas stayed as source",
    });
    await screenshot(app, "editor-formulas-after-plain");
  });
});

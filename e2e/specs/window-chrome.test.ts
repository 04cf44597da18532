// The frame around the editor in the real application: the title bar on the welcome page and with
// a vault, a double click on its empty part, the wheel in the editor, the outline's jumps, and the body
// text's first size.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { App, launchApp } from "../lib/app.ts";
import { FRAMES_AT_DISPLAY_RATE, editorText, screenshot, sessionOn, until } from "../lib/page.ts";
import { windowByTitle, windowGeometry, xdotool } from "../lib/x11.ts";

/** The right edges of the window buttons and the page's width. */
const buttonEdges = (app: App) =>
  app.browser.execute(() => ({
    width: document.documentElement.clientWidth,
    close: document.querySelector('.window-btn[aria-label="关闭"]')!.getBoundingClientRect().right,
    minimise: document.querySelector('.window-btn[aria-label="最小化"]')!.getBoundingClientRect().left,
  }));

/** Where a point of the page is on the screen: the page fills the window inside GTK's frame margin. */
async function onScreen(app: App, at: { x: number; y: number }): Promise<[number, number]> {
  const frame = await windowGeometry(await windowByTitle("青帆"));
  const inner = await app.browser.execute(() => ({ w: window.innerWidth, h: window.innerHeight }));
  return [Math.round(frame.x + (frame.width - inner.w) / 2 + at.x), Math.round(frame.y + (frame.height - inner.h) / 2 + at.y)];
}

/** A point on the title bar that belongs to no control, in screen coordinates. */
async function emptyTitleBarPoint(app: App): Promise<[number, number]> {
  return onScreen(
    app,
    await app.browser.execute(() => {
      const bar = document.querySelector(".titlebar")!.getBoundingClientRect();
      const left = document.querySelector(".titlebar-left")!.getBoundingClientRect();
      return { x: Math.round(left.right + 60), y: Math.round(bar.top + bar.height / 2) };
    }),
  );
}

/** A click of the real pointer in the middle of the `index`th element matching `selector`. */
async function clickOnScreen(app: App, selector: string, index = 0): Promise<void> {
  const centre = await app.browser.execute(
    (selector: string, index: number) => {
      const box = document.querySelectorAll(selector)[index].getBoundingClientRect();
      return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
    },
    selector,
    index,
  );
  const [x, y] = await onScreen(app, centre);
  await xdotool("mousemove", "--sync", String(x), String(y));
  await xdotool("click", "1");
}

/** Waits until the window has kept its place and size for a moment (after the window manager moved it). */
async function settledGeometry(app: App) {
  const id = await windowByTitle("青帆");
  let last = "";
  let now = await windowGeometry(id);
  await until(app, "the window kept moving", async () => {
    now = await windowGeometry(id);
    const same = JSON.stringify(now) === last;
    last = JSON.stringify(now);
    return same;
  });
  return now;
}

const maximised = (app: App) => app.call<boolean>("shell:window_is_maximized");
const middleButton = (app: App) =>
  app.browser.execute(() => document.querySelectorAll(".window-btn")[1]?.getAttribute("aria-label") ?? "");

describe("title bar on the welcome page", () => {
  let app: App;
  before(async () => {
    app = await launchApp();
    await until(app, "no welcome page", async () => (await app.browser.execute(() => document.body.textContent ?? "")).includes("欢迎使用青帆"));
  });
  after(async () => app?.close());

  it("keeps the window buttons at the right edge", async () => {
    const edges = await buttonEdges(app);
    await screenshot(app, "window-chrome-welcome");
    assert.ok(Math.abs(edges.close - edges.width) <= 1, `close button ends at ${edges.close} of ${edges.width}`);
    assert.ok(edges.minimise > edges.width * 0.75, `minimise button starts at ${edges.minimise} of ${edges.width}`);
  });

  it("moves the window when its empty part is dragged", async () => {
    const placed = await settledGeometry(app);
    const start = await emptyTitleBarPoint(app);
    await xdotool("mousemove", "--sync", String(start[0]), String(start[1]));
    await xdotool("mousedown", "1");
    for (let step = 1; step <= 10; step++) {
      await xdotool("mousemove", "--sync", String(start[0] + step * 8), String(start[1] + step * 4));
    }
    await xdotool("mouseup", "1");
    const moved = await settledGeometry(app);
    // The move begins once the pointer has travelled a little; from there the window follows it.
    const dx = moved.x - placed.x;
    const dy = moved.y - placed.y;
    assert.ok(dx >= 40 && dx <= 80 && dy >= 20 && dy <= 40 && dx === 2 * dy, `the window moved by ${dx}, ${dy}`);
    assert.equal(moved.width, placed.width);
    assert.equal(await maximised(app), false);
  });

  it("maximises and restores on a double click on its empty part", async () => {
    // A writer's double click: two presses 120 ms apart, the pointer still.
    const doubleClick = async () => {
      const point = await emptyTitleBarPoint(app);
      await xdotool("mousemove", "--sync", String(point[0]), String(point[1]));
      await xdotool("click", "--repeat", "2", "--delay", "120", "1");
    };
    await doubleClick();
    await until(app, "not maximised by the double click", () => maximised(app));
    await until(app, "the middle button does not offer to restore", async () => (await middleButton(app)) === "还原");
    await screenshot(app, "window-chrome-maximised");
    await settledGeometry(app);
    await doubleClick();
    await until(app, "not restored by the second double click", async () => !(await maximised(app)));
    await until(app, "the middle button does not offer to maximise", async () => (await middleButton(app)) === "最大化");
  });
});

/** Waits until the editor's box has stopped moving (smooth scrolling); its scroll offset then. */
async function settledScrollTop(app: App): Promise<number> {
  let last = NaN;
  let still = 0;
  await until(app, "the editor kept scrolling", async () => {
    const top = await app.browser.execute(() => document.querySelector(".main-panel .editor-scroll")!.scrollTop);
    still = top === last ? still + 1 : 0;
    last = top;
    return still >= 3;
  });
  return last;
}

/** A long document: 12 chapters, each a heading and enough paragraphs to fill a screen. */
function longDocument(): string {
  const chapters: string[] = [];
  for (let c = 1; c <= 12; c++) {
    const paragraphs = Array.from({ length: 14 }, (_, p) => `第${c}章第${p + 1}段。${"江水向东流去，岸边的柳树在风里摇。".repeat(3)}`);
    chapters.push(`${c % 3 === 0 ? "###" : "##"} 第${c}章\n\n${paragraphs.join("\n\n")}`);
  }
  return `# 长篇\n\n${chapters.join("\n\n")}\n`;
}

describe("a long document", () => {
  let app: App;
  before(async () => {
    app = await launchApp({
      vault: { "long.md": longDocument() },
      prepare: sessionOn("long.md"),
      // Smooth scrolls that move as on a desktop (the fallback for frames that never come is a unit test).
      env: FRAMES_AT_DISPLAY_RATE,
    });
    await until(app, "the document did not open", async () => (await editorText(app)).includes("第12章第14段"));
  });
  after(async () => app?.close());

  it("sets body text at the display settings' default size from the first paint", async () => {
    const sizes = await app.browser.execute(() => ({
      property: getComputedStyle(document.documentElement).getPropertyValue("--font-size-content").trim(),
      paragraph: getComputedStyle(document.querySelector(".editor-panel .ProseMirror p")!).fontSize,
    }));
    assert.deepEqual(sizes, { property: "16px", paragraph: "16px" });
  });

  // The editor's box scrolls on the page's main thread (no scrolling layer of its own, which held
  // tens of MiB of tiles with a long document open): the wheel must still move it, both ways.
  it("scrolls the editor's box with the mouse wheel and shows the text further down", async () => {
    const box = ".main-panel .editor-scroll";
    /** The start of the block at the top of the box, once the box has stopped moving. */
    const settledTopText = async () => {
      await settledScrollTop(app);
      return app.browser.execute((box: string) => {
        const area = document.querySelector(box)!.getBoundingClientRect();
        const hit = document.elementFromPoint(area.left + area.width / 2, area.top + 40);
        return hit?.closest("p, h1, h2, h3")?.textContent?.slice(0, 8) ?? "";
      }, box);
    };
    const first = await settledTopText();
    const centre = await app.browser.execute((box: string) => {
      const area = document.querySelector(box)!.getBoundingClientRect();
      return { x: area.left + area.width / 2, y: area.top + area.height / 2 };
    }, box);
    const [x, y] = await onScreen(app, centre);
    await xdotool("mousemove", "--sync", String(x), String(y));
    await xdotool("click", "--repeat", "8", "--delay", "40", "5");
    const down = await settledTopText();
    const moved = await settledScrollTop(app);
    assert.ok(moved > 300, `the wheel moved the editor only to ${moved}`);
    assert.notEqual(down, first);
    await screenshot(app, "window-chrome-wheel");
    await xdotool("click", "--repeat", "20", "--delay", "40", "4");
    assert.equal(await settledTopText(), first);
    assert.equal(await settledScrollTop(app), 0);
  });

  it("puts each heading chosen in the outline 16 px below the top of the editor's scroll box", async () => {
    await clickOnScreen(app, '.rail-btn[aria-label="大纲"]');
    await until(app, "the outline is not shown", async () => (await app.browser.$$(".outline-item")).length === 13);
    // The pane slides open; its items take clicks once it has its full width.
    await until(app, "the outline pane did not open", async () =>
      app.browser.execute(() => document.querySelector(".outline-pane")!.parentElement!.getBoundingClientRect().width === 280),
    );
    // Far down, back up, neighbours, the very first and a deep one: each from wherever the last left off.
    for (const chapter of [9, 2, 11, 5, 6, 0, 12, 3]) {
      await clickOnScreen(app, ".outline-item", chapter);
      await settledScrollTop(app);
      const placed = await app.browser.execute((index: number) => {
        const box = document.querySelector(".main-panel .editor-scroll")!;
        const heading = box.querySelectorAll(".ProseMirror > h1, .ProseMirror > h2, .ProseMirror > h3")[index];
        const selection = window.getSelection();
        // Headings sit on fractional pixels; the box scrolls by whole ones.
        const offset = heading.getBoundingClientRect().top - box.getBoundingClientRect().top;
        return {
          offset: Math.abs(offset - 16) < 1 ? 16 : offset,
          text: heading.textContent,
          caretInHeading: selection !== null && selection.anchorNode !== null && heading.contains(selection.anchorNode),
          focused: document.activeElement?.classList.contains("ProseMirror") ?? false,
        };
      }, chapter);
      if (chapter === 3) await screenshot(app, "window-chrome-outline");
      assert.deepEqual(placed, { offset: 16, text: chapter === 0 ? "长篇" : `第${chapter}章`, caretInHeading: true, focused: true });
    }
  });
});

// Helpers for tests that work inside the editor of the real application: a vault whose last
// session opens a document, and the writer's mouse and keys on that document.
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { deflateSync } from "node:zlib";
import { dirname, join } from "node:path";
import { App, launchApp, type AppDirs } from "./app.ts";
import { editorText, sessionOn } from "./page.ts";
import { xdotool } from "./x11.ts";

/**
 * Launches the app on a vault whose last session is `open`, and waits for its text to show. Files
 * given as bytes are written as they are.
 */
export async function launchOnDocument(files: Record<string, string | Buffer>, open: string, expectText: string): Promise<App> {
  const texts = Object.fromEntries(Object.entries(files).filter(([, c]) => typeof c === "string")) as Record<string, string>;
  const app = await launchApp({
    vault: texts,
    prepare: (dirs: AppDirs) => {
      for (const [rel, content] of Object.entries(files)) {
        if (typeof content === "string") continue;
        mkdirSync(dirname(join(dirs.vault, rel)), { recursive: true });
        writeFileSync(join(dirs.vault, rel), content);
      }
      sessionOn(open)(dirs);
    },
  });
  await app.browser.waitUntil(async () => (await editorText(app)).includes(expectText), {
    timeout: 15000,
    timeoutMsg: `the document ${open} was not shown`,
  });
  return app;
}

export const onDisk = (app: App, rel: string) => readFileSync(join(app.dirs.vault, rel), "utf8");

/** Waits until the file on disk satisfies `check` (the editor saves a second after the last change). */
export async function waitForDisk(app: App, rel: string, check: (text: string) => boolean, what: string): Promise<string> {
  let text = "";
  try {
    await app.browser.waitUntil(
      async () => {
        text = onDisk(app, rel);
        return check(text);
      },
      { timeout: 10000 },
    );
  } catch {
    throw new Error(`${what}; the file holds: ${JSON.stringify(text)}`);
  }
  return text;
}

/**
 * Viewport rectangle of the first occurrence of `text` inside the editor, scrolled into view when
 * it is outside.
 */
export async function textRect(app: App, text: string): Promise<{ left: number; top: number; right: number; bottom: number }> {
  const rect = await app.browser.execute((needle: string) => {
    const root = document.querySelector(".editor-panel .ProseMirror")!;
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const at = node.textContent!.indexOf(needle);
      if (at < 0) continue;
      const range = document.createRange();
      range.setStart(node, at);
      range.setEnd(node, at + needle.length);
      const scroller = document.querySelector(".editor-panel .editor-scroll")!.getBoundingClientRect();
      const before = range.getBoundingClientRect();
      if (before.top < scroller.top || before.bottom > scroller.bottom) node.parentElement!.scrollIntoView({ block: "center" });
      const box = range.getBoundingClientRect();
      return { left: box.left, top: box.top, right: box.right, bottom: box.bottom };
    }
    return null;
  }, text);
  if (!rect) throw new Error(`${text} is not in the editor`);
  return rect;
}

/** Selects `text` with the mouse: press before its first character, drag past its last, release. */
export async function selectWithMouse(app: App, text: string): Promise<void> {
  const box = await textRect(app, text);
  const y = Math.round((box.top + box.bottom) / 2);
  await app.browser
    .action("pointer", { parameters: { pointerType: "mouse" } })
    .move({ x: Math.round(box.left) + 1, y, origin: "viewport" })
    .down({ button: 0 })
    .move({ x: Math.round(box.right) - 1, y, origin: "viewport", duration: 100 })
    .up({ button: 0 })
    .perform();
}

/** Presses the right button over `text`. */
export async function rightClickText(app: App, text: string): Promise<void> {
  const box = await textRect(app, text);
  await rightClickAt(app, Math.round((box.left + box.right) / 2), Math.round((box.top + box.bottom) / 2));
}

/** Presses the right button just after the end of `text` (the cursor goes there). */
export async function rightClickAfter(app: App, text: string): Promise<void> {
  const box = await textRect(app, text);
  await rightClickAt(app, Math.round(box.right) + 3, Math.round((box.top + box.bottom) / 2));
}

/**
 * Right-click at a point of the page through the X server: the driver's own right button releases
 * as the left one and clicks, which no mouse does.
 */
export async function rightClickAt(app: App, x: number, y: number): Promise<void> {
  const [left, top] = await app.browser.execute(() => [window.screenX, window.screenY]);
  // One request stream: the server moves the pointer before it clicks. (--sync would wait for a
  // movement that never comes when the pointer is already there.)
  await xdotool("mousemove", String(Math.round(left + x)), String(Math.round(top + y)), "click", "3");
}

/** Clicks the element the selector finds (the first visible one). */
export async function clickOn(app: App, selector: string): Promise<void> {
  const el = await app.browser.$(selector);
  await el.waitForDisplayed({ timeout: 5000 });
  await el.click();
}

/** Viewport rectangle of an element, or null when there is none. */
export async function rectOf(app: App, selector: string): Promise<{ left: number; top: number; right: number; bottom: number } | null> {
  return app.browser.execute((sel: string) => {
    const el = document.querySelector(sel);
    if (!el) return null;
    const box = el.getBoundingClientRect();
    return { left: box.left, top: box.top, right: box.right, bottom: box.bottom };
  }, selector);
}

/**
 * Types text into whatever has the focus, as the X keyboard does. The driver's own typing can
 * lose a repeated key or the shift of a character such as ":".
 */
export async function typeText(text: string): Promise<void> {
  await xdotool("type", "--delay", "15", text);
}

/** Presses a key (an X key name such as Return or ctrl+k) as the X keyboard does. */
export async function pressKey(name: string): Promise<void> {
  await xdotool("key", "--clearmodifiers", name);
}

function crc32(bytes: Buffer): number {
  let crc = ~0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}

/** A PNG of one colour, big enough to be seen in a screenshot. */
export function solidPng(width: number, height: number, [r, g, b]: [number, number, number]): Buffer {
  const chunk = (type: string, data: Buffer) => {
    const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc32(body), body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8); // 8-bit RGB
  const row = Buffer.concat([Buffer.from([0]), Buffer.from(Array.from({ length: width }, () => [r, g, b]).flat())]);
  const pixels = deflateSync(Buffer.concat(Array.from({ length: height }, () => row)));
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header), chunk("IDAT", pixels), chunk("IEND", Buffer.alloc(0))]);
}

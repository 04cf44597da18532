// The export panel driven as a user drives it: opening it, choosing a card, pressing its action and
// answering the native save dialog it opens.
import type { App } from "./app.ts";
import { windowByTitle, xdotool } from "./x11.ts";

export const text = (app: App, selector: string) =>
  app.browser.execute((s: string) => document.querySelector(s)?.textContent ?? null, selector);
export const texts = (app: App, selector: string) =>
  app.browser.execute((s: string) => [...document.querySelectorAll(s)].map((e) => e.textContent ?? ""), selector);
/** A real pointer click, as a user makes it. */
export const click = async (app: App, selector: string) => (await app.browser.$(selector)).click();
export const footer = (app: App) => text(app, ".xp-status");

export async function openPanel(app: App): Promise<void> {
  await (await app.browser.$(".title-btn=导出")).click();
  // Shown once its opening transition has started, a frame after it mounted.
  await app.browser.waitUntil(() => app.browser.execute(() => document.querySelector(".xp-overlay.open .xp-dialog") !== null), {
    // The panel's module loads lazily; on a busy machine that takes a while.
    timeout: 120000,
    timeoutMsg: "the export panel did not open",
  });
}

export async function choose(app: App, section: string, card: string): Promise<void> {
  await click(app, `[data-section="${section}"]`);
  await click(app, `[data-card="${card}"]`);
}

/** Answers the native save dialog the action opened by typing a path, or presses Escape. */
export async function answerSaveDialog(path: string | null): Promise<void> {
  const id = await windowByTitle("velmar");
  await xdotool("windowactivate", "--sync", id);
  if (path === null) return void (await xdotool("key", "--clearmodifiers", "Escape"));
  await xdotool("key", "--clearmodifiers", "ctrl+a");
  await xdotool("type", "--delay", "20", path);
  await xdotool("key", "--clearmodifiers", "Return");
}

/** Presses the action once no earlier message is showing (a success message clears after 3 s). */
export async function pressAction(app: App): Promise<void> {
  await app.browser.waitUntil(async () => ((await footer(app)) ?? "").startsWith("已选："), {
    timeout: 10000,
    timeoutMsg: "an earlier message stayed in the footer",
  });
  await click(app, ".xp-action");
}

export async function waitForFooter(app: App, expected: string, timeout = 60000): Promise<void> {
  await app.browser.waitUntil(async () => (await footer(app)) === expected, {
    timeout,
    timeoutMsg: `the footer never read ${expected}`,
  });
}

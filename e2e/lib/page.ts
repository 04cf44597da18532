// Reading and driving the page the way a writer does, for specs that work through the interface.
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { App, AppDirs } from "./app.ts";

/**
 * For specs that watch animations. Without a GPU, WebKit's DMA-BUF renderer draws frames only now
 * and then under Xvfb: smooth scrolls and sliding panes hardly move. Its older renderer draws at
 * the display's rate.
 */
export const FRAMES_AT_DISPLAY_RATE = { WEBKIT_DISABLE_DMABUF_RENDERER: "1" };

/** Where screenshots go for a person to look at: E2E_SHOTS, else a folder in the temporary folder. */
export const SHOTS = process.env.E2E_SHOTS ?? join(tmpdir(), "velmar-e2e-shots");

/**
 * Saves a screenshot as `name`.png in SHOTS. The first snapshot makes WebKit draw what it still
 * holds back (see FRAMES_AT_DISPLAY_RATE); the second, kept one shows it.
 */
export async function screenshot(app: App, name: string): Promise<void> {
  mkdirSync(SHOTS, { recursive: true });
  await app.browser.takeScreenshot();
  await new Promise((r) => setTimeout(r, 300));
  await app.browser.saveScreenshot(join(SHOTS, `${name}.png`));
}

export const until = (app: App, what: string, check: () => Promise<boolean> | boolean, timeout = 10000) =>
  app.browser.waitUntil(async () => await check(), { timeout, timeoutMsg: what });

export const pageText = (app: App) => app.browser.execute(() => document.body.textContent ?? "");

export const editorText = (app: App, slot = 0) =>
  app.browser.execute(
    (slot: number) => document.querySelectorAll(".editor-panel")[slot]?.querySelector(".ProseMirror")?.textContent ?? "",
    slot,
  );

export const breadcrumb = (app: App) => app.browser.execute(() => document.querySelector(".breadcrumb")?.textContent ?? "");

/** The toast on screen, or "" without one. */
export const toastText = (app: App) => app.browser.execute(() => document.querySelector(".toast")?.textContent ?? "");

/** The display settings the app has stored. */
export const storedDisplay = (app: App) =>
  JSON.parse(readFileSync(join(app.dirs.dataHome, "Velmar/vaults.json"), "utf8")).display_settings as Record<string, unknown>;

/** Writes the app's configuration before it starts. */
export function writeConfig(dirs: AppDirs, config: unknown): void {
  const data = join(dirs.dataHome, "Velmar");
  mkdirSync(data, { recursive: true });
  writeFileSync(join(data, "vaults.json"), JSON.stringify(config));
}

/** A configuration with the test's vault registered and `file` (relative) as the last session. */
export function sessionOn(file: string) {
  return (dirs: AppDirs) =>
    writeConfig(dirs, {
      vaults: [{ name: "书架", path: dirs.vault, lastOpenedAt: 1, lastFile: null }],
      last_session: { vaultPath: dirs.vault, filePath: join(dirs.vault, file) },
    });
}

/** Clicks the element matching `selector` whose text is `text`, once it exists. */
export async function clickText(app: App, selector: string, text: string): Promise<void> {
  const click = () =>
    app.browser.execute(
      (selector: string, text: string) => {
        const el = [...document.querySelectorAll(selector)].find((e) => e.textContent?.trim() === text) as HTMLElement | undefined;
        el?.click();
        return el !== undefined;
      },
      selector,
      text,
    );
  await until(app, `no ${selector} reading ${text}`, click);
}

/** Clicks an element; `[scope, text selector]` finds one by its text inside the scope. */
export async function click(app: App, selector: string | [string, string]): Promise<void> {
  const el = Array.isArray(selector) ? await app.browser.$(selector[0]).$(selector[1]) : await app.browser.$(selector);
  await el.waitForClickable({ timeout: 5000 });
  await el.click();
}

/** Opens the settings dialog from the title bar (unless it is open) on the tab named `tab`. */
export async function openSettings(app: App, tab: string): Promise<void> {
  const shown = await app.browser.execute(() => document.querySelector(".settings-overlay") !== null);
  if (!shown) await click(app, [".titlebar", "button*=设置"]);
  await click(app, [".settings-tabs", `button=${tab}`]);
}

/** Closes the settings dialog with Escape. */
export async function closeSettings(app: App): Promise<void> {
  await app.browser.keys("Escape");
  await app.browser.waitUntil(async () => app.browser.execute(() => document.querySelector(".settings-overlay") === null));
}

/** Puts text into an input the way typing does (WebDriver's clear would take the focus away). */
export async function fill(app: App, selector: string, value: string): Promise<void> {
  await (await app.browser.$(selector)).waitForExist({ timeout: 5000 });
  await app.browser.execute(
    (selector: string, value: string) => {
      const input = document.querySelector(selector) as HTMLInputElement;
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, value);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    },
    selector,
    value,
  );
}

/** The folder picker is a native dialog: answer it from the page's side with `folder`. */
export async function answerFolderPicker(app: App, folder: string): Promise<void> {
  await app.browser.execute((folder: string) => {
    // The handler object may be a fresh wrapper on every access; its prototype is shared.
    const proto = Object.getPrototypeOf((window as any).webkit.messageHandlers.velmar);
    const post = proto.postMessage;
    proto.postMessage = function (m: { cmd: string }) {
      return m.cmd === "shell:dialog_open" ? Promise.resolve(folder) : post.call(this, m);
    };
  }, folder);
}

/** Right-click on the element with this `data-path`, then choose a menu item. */
export async function contextMenu(app: App, path: string, item: string): Promise<void> {
  await app.browser.execute((path: string) => {
    const el = document.querySelector(`[data-path="${CSS.escape(path)}"]`)!;
    const box = el.getBoundingClientRect();
    el.dispatchEvent(
      new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: box.left + 20, clientY: box.top + 5 }),
    );
  }, path);
  await clickText(app, ".context-menu-item", item);
}

/** Keys typed as a writer types them, into whatever has the keyboard focus. */
export async function typeKeys(app: App, text: string): Promise<void> {
  await app.browser.keys(text.split(""));
}

// The window's own behaviour: its buttons, the close request, a second start of the program.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { App, launchApp } from "../lib/app.ts";
import { drag, windowByTitle, windowGeometry } from "../lib/x11.ts";

describe("window", () => {
  let app: App;
  before(async () => {
    app = await launchApp({ vault: { "b.md": "# B\n", "c.MD": "# C\n" } });
    await app.recordEvents();
  });
  after(async () => app?.close());

  const isMaximized = () => app.call<boolean>("shell:window_is_maximized");

  it("toggles maximise and reports the new size", async () => {
    assert.equal(await isMaximized(), false);
    await app.call("shell:window_toggle_maximize");
    await app.browser.waitUntil(isMaximized, { timeout: 10000, timeoutMsg: "not maximised" });
    const resized = await app.waitForEvent("window:resized");
    assert.deepEqual(Object.keys(resized.payload as object).sort(), ["height", "width"]);
    await app.call("shell:window_toggle_maximize");
    await app.browser.waitUntil(async () => !(await isMaximized()), { timeout: 10000, timeoutMsg: "still maximised" });
  });

  // Without a system title bar the window keeps GTK's own frame, whose edges resize it.
  for (const edge of ["right", "bottom"] as const) {
    it(`grows when its ${edge} edge is dragged`, async () => {
      const inner = () => app.browser.execute(() => ({ width: window.innerWidth, height: window.innerHeight }));
      const id = await windowByTitle("青帆");
      const frame = await windowGeometry(id);
      const before = await inner();
      const at: [number, number] =
        edge === "right"
          ? [frame.x + frame.width - 2, frame.y + Math.floor(frame.height / 2)]
          : [frame.x + Math.floor(frame.width / 2), frame.y + frame.height - 2];
      const to: [number, number] = edge === "right" ? [at[0] + 60, at[1]] : [at[0], at[1] + 40];
      await drag(at, to);
      const grown = edge === "right" ? { ...before, width: before.width + 60 } : { ...before, height: before.height + 40 };
      await app.browser.waitUntil(async () => JSON.stringify(await inner()) === JSON.stringify(grown), {
        timeout: 5000,
        timeoutMsg: `the page did not grow to ${JSON.stringify(grown)}`,
      });
    });
  }

  it("hands a Markdown file from a second start to the running window", async () => {
    const before = (await app.events()).length;
    assert.equal(await app.launchAgain([join(app.dirs.vault, "missing.md"), join(app.dirs.vault, "b.md")]), 0);
    await app.browser.waitUntil(async () => (await app.events()).slice(before).some((e) => e.name === "open-file-requested"), {
      timeout: 10000,
      timeoutMsg: "no open-file-requested",
    });
    const taken = await app.call<Record<string, unknown>>("take_pending_open_file");
    assert.equal(taken.path, join(app.dirs.vault, "b.md"));
    assert.equal(taken.root, app.dirs.vault);
    assert.equal(taken.fileName, "b.md");
    assert.equal(taken.vaultPath, null);
    assert.equal(await app.call("take_pending_open_file"), null);
  });

  it("keeps only the later file of two second starts; relative paths use the starter's folder", async () => {
    assert.equal(await app.launchAgain(["b.md"], app.dirs.vault), 0);
    assert.equal(await app.launchAgain(["c.MD"], app.dirs.vault), 0);
    const taken = await app.call<Record<string, unknown>>("take_pending_open_file");
    assert.equal(taken.fileName, "c.MD");
    assert.equal(await app.call("take_pending_open_file"), null);
  });

  it("brings a minimised window back on a second start without a file, and emits nothing", async () => {
    await app.call("shell:window_minimize");
    await app.browser.waitUntil(async () => (await app.browser.execute(() => document.visibilityState)) === "hidden", {
      timeout: 10000,
      timeoutMsg: "not minimised",
    });
    const before = (await app.events()).length;
    assert.equal(await app.launchAgain([]), 0);
    await app.browser.waitUntil(async () => (await app.browser.execute(() => document.visibilityState)) === "visible", {
      timeout: 10000,
      timeoutMsg: "not brought back",
    });
    const later = (await app.events()).slice(before).map((e) => e.name);
    assert.ok(!later.includes("open-file-requested"), later.join(","));
  });

  it("waits for the page on a close request, and ends when the page destroys the window", async () => {
    await app.call("shell:window_close");
    await app.waitForEvent("window:close-requested");
    assert.ok(app.appPid(), "the window closed without the page's consent");
    // The page goes with the window, so the answer may never reach it.
    await app.invoke("shell:window_destroy").catch(() => undefined);
    await app.browser.waitUntil(async () => app.appPid() === undefined, { timeout: 10000, timeoutMsg: "still running" });
  });
});

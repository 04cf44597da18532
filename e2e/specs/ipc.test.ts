import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { App, launchApp } from "../lib/app.ts";

describe("page <-> host channel", () => {
  let app: App;
  before(async () => {
    app = await launchApp();
  });
  after(async () => app?.close());

  it("serves the embedded page", async () => {
    assert.equal(await app.browser.getTitle(), "青帆");
    assert.equal(await app.browser.getUrl(), "velmar://app/index.html");
    // The module script ran: the page mounted into #root (once its boot's host calls have answered).
    const mounted = () => app.browser.execute(() => (document.getElementById("root")?.childElementCount ?? 0) > 0);
    await app.browser.waitUntil(mounted, { timeout: 10000 }).catch(() => {});
    assert.ok(await mounted());
  });

  it("serves the page under its content security policy", async () => {
    // Inline scripts and outside images are refused; the page's own files are not.
    const result = await app.browser.executeAsync((done: (r: unknown) => void) => {
      const script = document.createElement("script");
      script.textContent = "window.__inlineRan = true";
      document.head.appendChild(script);
      const img = new Image();
      img.onload = () => done({ inline: (window as any).__inlineRan === true, image: "loaded" });
      img.onerror = () => done({ inline: (window as any).__inlineRan === true, image: "refused" });
      img.src = "https://example.invalid/x.png";
    });
    assert.deepEqual(result, { inline: false, image: "refused" });
  });

  it("answers commands with results and the router's error texts", async () => {
    const cases: Array<[string, unknown, unknown]> = [
      ["list_vaults", {}, { ok: [] }],
      ["take_pending_open_file", undefined, { ok: null }],
      ["no_such_command", {}, { err: "Command no_such_command not found" }],
      ["read_file", { vaultRoot: "/x" }, { err: "invalid args `path` for command `read_file`: missing required key path" }],
      ["shell:no_such_command", {}, { err: "Command shell:no_such_command not found" }],
    ];
    for (const [cmd, args, expected] of cases) {
      assert.deepEqual(await app.invoke(cmd, args), expected, cmd);
    }
  });

  it("rejects garbage messages and keeps running", async () => {
    for (const message of [42, "list_vaults", null, [], { cmd: 5 }, { args: {} }]) {
      const answer = await app.postRaw(message);
      assert.ok("err" in answer, `message ${JSON.stringify(message)} was accepted`);
    }
    assert.deepEqual(await app.invoke("list_vaults", {}), { ok: [] });
  });

  it("delivers host events to the page's dispatcher", async () => {
    await app.recordEvents();
    await app.call("shell:window_close");
    const event = await app.waitForEvent("window:close-requested");
    assert.equal(event.payload, null);
    // The page decides about closing: the window is still there.
    assert.equal(typeof (await app.call("shell:window_is_maximized")), "boolean");
  });
});

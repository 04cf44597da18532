// The automation bridge through the running application: an outside tool asks which document is
// open and exports vault files over loopback HTTP; the page answers and shows its toasts.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { App, launchApp } from "../lib/app.ts";
import { startBridge, type BridgeCall } from "../lib/bridge.ts";
import { screenshot } from "../lib/page.ts";
import { CHAPTERS, waitForDocument, withSession } from "./export-fixtures.ts";

describe("the automation bridge", () => {
  let app: App;
  let call: BridgeCall;

  const exportRequest = (patch: Record<string, unknown>) =>
    call("POST", "/export", { path: "稿子.md", format: "html", vault: null, preset: { kind: "default" }, ...patch });

  /** Waits for the toast with this text and reports its style. */
  async function toast(message: string): Promise<string> {
    let found = "";
    await app.browser.waitUntil(
      async () => {
        found = await app.browser.execute(
          (m: string) => [...document.querySelectorAll(".toast")].find((t) => t.textContent === m)?.className ?? "",
          message,
        );
        return found !== "";
      },
      { timeout: 10000, timeoutMsg: `no toast ${message}` },
    );
    return found;
  }

  before(async () => {
    app = await launchApp({ vault: { "稿子.md": CHAPTERS, "notes/Ch1.MD": "# 第一章\n\n正文。\n" }, prepare: withSession });
    await waitForDocument(app);
    call = await startBridge(app);
    // Records any write to the page's clipboard; the bridge must never make one.
    await app.browser.execute(() => {
      const w = window as unknown as { __clipboardWrites: string[] };
      w.__clipboardWrites = [];
      const clip = navigator.clipboard as unknown as Record<string, unknown> | undefined;
      for (const name of ["write", "writeText"]) {
        if (clip) clip[name] = async () => void w.__clipboardWrites.push(name);
      }
      const exec = document.execCommand.bind(document);
      document.execCommand = (command: string, ...rest: unknown[]) => {
        if (command === "copy") w.__clipboardWrites.push("execCommand");
        return exec(command, ...(rest as [boolean?, string?]));
      };
    });
  });
  after(async () => {
    await app?.call("mcp_bridge_stop").catch(() => {});
    await app?.close();
  });

  it("names the open document", async () => {
    const { status, json } = await call("GET", "/active");
    assert.equal(status, 200);
    assert.deepEqual(json, { ok: true, vault: "书架", path: "稿子.md", title: "稿子" });
  });

  it("exports HTML into the vault's exports folder", async () => {
    const { status, json } = await exportRequest({});
    assert.equal(status, 200);
    const expected = join(app.dirs.vault, ".exports/稿子.html");
    assert.deepEqual(json, { ok: true, outputPath: expected });
    assert.match(readFileSync(expected, "utf8"), /<h1 id="第一章-春">第一章 春<\/h1>/);
    assert.equal(readFileSync(join(app.dirs.vault, ".exports/.gitignore"), "utf8"), "*\n");
    assert.match(await toast("MCP 已导出：稿子.html"), /toast-ok/);
    await screenshot(app, "bridge-toast");
  });

  it("names the file after the document, whatever the case of its .md", async () => {
    const { json } = await exportRequest({ path: "notes/Ch1.MD" });
    assert.equal(json.outputPath, join(app.dirs.vault, ".exports/Ch1.html"));
    assert.ok(existsSync(join(app.dirs.vault, ".exports/Ch1.html")));
  });

  it("answers clipboard HTML in the response and leaves the clipboard alone", async () => {
    const { status, json } = await exportRequest({ dest: "clipboard", preset: { kind: "inline", settings: null, enhancements: { inject_css: "body{color:red}" } } });
    assert.equal(status, 200);
    assert.equal(json.mimeType, "text/html");
    assert.match(String(json.content), /^<!DOCTYPE html>/);
    assert.match(String(json.content), /<style>body\{color:red\}<\/style><\/head>/);
    assert.ok(!existsSync(join(app.dirs.vault, ".exports/稿子.clipboard")));
    assert.deepEqual(await app.browser.execute(() => (window as unknown as { __clipboardWrites: string[] }).__clipboardWrites), []);
    await toast("MCP 已交付 AI（剪贴板内容）");
  });

  it("prints a PDF into the vault's exports folder", async () => {
    const { status, json } = await exportRequest({ format: "pdf" });
    assert.equal(status, 200);
    const expected = join(app.dirs.vault, ".exports/稿子.pdf");
    assert.deepEqual(json, { ok: true, outputPath: expected });
    assert.match(execFileSync("pdfinfo", [expected], { encoding: "utf8" }), /Page size:.*\(A4\)/);
    assert.match(execFileSync("pdftotext", [expected, "-"], { encoding: "utf8" }), /— *1 *—/);
    await toast("MCP 已导出 PDF");
  });

  it("refuses a format it does not know", async () => {
    assert.deepEqual(await exportRequest({ format: "docx" }), { status: 400, json: { error: "unsupported_format" } });
  });

  it("fails a preset naming a template saved for another format, and says so", async () => {
    const saved = await call("PUT", "/templates", { templates: [{ name: "稿纸", format: "pdf", createdAt: 1, settings: {} }] });
    assert.equal(saved.status, 200);
    const { status, json } = await exportRequest({ preset: { kind: "settings_template", name: "稿纸" } });
    assert.equal(status, 500);
    assert.deepEqual(json, { ok: false, error: "template_not_found" });
    assert.match(await toast("MCP 导出失败：template_not_found"), /toast-err/);
    await screenshot(app, "bridge-toast-failed");
  });

  it("reports a file that is not in the vault", async () => {
    const { status, json } = await exportRequest({ path: "missing.md" });
    assert.equal(status, 500);
    assert.equal(json.ok, false);
    assert.ok(typeof json.error === "string" && json.error.length > 0);
    writeFileSync(join(app.dirs.home, "outside.md"), "# 外面");
    const outside = await exportRequest({ path: "../outside.md" });
    assert.equal(outside.json.ok, false);
  });
});

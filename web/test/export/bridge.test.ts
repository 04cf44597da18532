// @vitest-environment jsdom
// The page's side of the automation bridge: export requests, active-document requests, toasts.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { applyEnhancements, exportBaseName, type ExportRequest } from "../../export/bridge/dispatch";
import { handleActiveRequest, handleExportRequest, relativeToVault } from "../../export/bridge/handlers";
import { usePanelStore } from "../../app/stores/panelStore";
import { useToastStore } from "../../app/stores/toastStore";
import { useVaultStore } from "../../app/stores/vaultStore";
import { installFakeHost, type FakeHost } from "../app/fakeHost";


const VAULT = { name: "书架", path: "/home/w/vault", lastOpenedAt: 1 };
const OTHER = { name: "别处", path: "/home/w/other", lastOpenedAt: 1 };
const FILES: Record<string, string> = {
  "/home/w/vault/notes/Ch1.MD": "# 第一章\n\n正文 $x$。",
  "/home/w/other/b.md": "# B",
};

let host: FakeHost;
let templates: unknown[];

function request(patch: Partial<ExportRequest>): ExportRequest {
  return { reqId: "r1", path: "notes/Ch1.MD", format: "html", vault: null, preset: { kind: "default" }, dest: "file", ...patch };
}

const done = () => host.callsOf("mcp_export_done").map((c) => c.done as Record<string, unknown>);
const toast = () => [useToastStore.getState().message, useToastStore.getState().variant];

beforeEach(() => {
  templates = [];
  host = installFakeHost({
    list_vaults: () => [VAULT, OTHER],
    read_file: ({ vaultRoot, path }) => {
      if (!String(path).startsWith(`${vaultRoot}/`)) throw "path outside vault";
      if (!(String(path) in FILES)) throw "No such file or directory (os error 2)";
      return FILES[String(path)];
    },
    mcp_write_export: ({ vaultRoot, filename }) => `${vaultRoot}/.exports/${filename}`,
    mcp_bridge_get_templates: () => ({ templates }),
  });
  useVaultStore.getState().openVault(VAULT);
});
afterEach(() => {
  useToastStore.getState().hide();
  usePanelStore.getState().closeFile();
});

describe("export requests", () => {
  it("writes an HTML file named after the document into the vault's exports and answers its path", async () => {
    await handleExportRequest(request({}));
    const [write] = host.callsOf("mcp_write_export");
    expect(write.vaultRoot).toBe(VAULT.path);
    expect(write.filename).toBe("Ch1.html");
    const html = new TextDecoder().decode(Uint8Array.from(write.data as number[]));
    expect(html).toMatch(/^<!DOCTYPE html>/);
    expect(html).toContain("第一章");
    expect(done()).toEqual([{ reqId: "r1", ok: true, outputPath: "/home/w/vault/.exports/Ch1.html" }]);
    expect(toast()).toEqual(["MCP 已导出：Ch1.html", "ok"]);
  });

  it("answers clipboard content with the export, without touching the clipboard", async () => {
    await handleExportRequest(request({ dest: "clipboard", preset: { kind: "inline", enhancements: { inject_css: "p{}", inject_js: "go()" } } }));
    const [answer] = done();
    expect(answer.ok).toBe(true);
    expect(answer.mimeType).toBe("text/html");
    expect(answer.content).toMatch(/<style>p\{\}<\/style><\/head>/);
    expect(answer.content).toMatch(/<script>go\(\)<\/script><\/body>/);
    expect(host.callsOf("mcp_write_export")).toEqual([]);
    expect(toast()).toEqual(["MCP 已交付 AI（剪贴板内容）", "ok"]);
  });

  it.each([
    ["mp", "text/html", /^<h1 style="[^"]*color:#3D2B1F[^"]*">第一章<\/h1>/],
    ["zhihu", "text/html", /^<h1>第一章<\/h1>\s*<p>正文 \$x\$。<\/p>/],
    ["xhs-text", "text/plain", /^第一章\n\n正文 \[x\]。\n\n#标签1 #标签2 #标签3$/],
  ])("answers the %s format's content in the answer and leaves the clipboard alone", async (format, mimeType, content) => {
    await handleExportRequest(request({ format, dest: "clipboard" }));
    const [answer] = done();
    expect(answer).toMatchObject({ reqId: "r1", ok: true, mimeType });
    expect(answer.content).toMatch(content);
    expect(host.callsOf("write_clipboard")).toEqual([]);
    expect(host.callsOf("mcp_write_export")).toEqual([]);
    expect(toast()).toEqual(["MCP 已交付 AI（剪贴板内容）", "ok"]);
  });

  it("prints a PDF to the path the vault's exports give it", async () => {
    await handleExportRequest(request({ format: "pdf", vault: "别处", path: "\\b.md" }));
    expect(host.callsOf("mcp_write_export")).toEqual([{ vaultRoot: OTHER.path, filename: "b.pdf", data: new Uint8Array() }]);
    const [print] = host.callsOf("print_html_to_pdf");
    expect(print.outputPath).toBe("/home/w/other/.exports/b.pdf");
    expect(print.html).toContain("<title>b</title>");
    expect(done()).toEqual([{ reqId: "r1", ok: true, outputPath: "/home/w/other/.exports/b.pdf" }]);
    expect(toast()).toEqual(["MCP 已导出 PDF", "ok"]);
  });

  it.each([
    ["a vault nobody registered", request({ vault: "nowhere" }), "vault_not_found"],
    ["no open vault", request({}), "no_vault_open"],
    ["a template saved for another format", request({ preset: { kind: "settings_template", name: "t" } }), "template_not_found"],
    ["a format the page does not know", request({ format: "docx" }), "unsupported_format"],
    ["a missing file", request({ path: "nope.md" }), "No such file or directory (os error 2)"],
  ])("fails for %s and says so", async (name, req, error) => {
    templates = [{ name: "t", format: "pdf", createdAt: 1, settings: {} }];
    if (name === "no open vault") useVaultStore.getState().closeVault();
    await handleExportRequest(req);
    expect(done()).toEqual([{ reqId: "r1", ok: false, error }]);
    expect(toast()).toEqual([`MCP 导出失败：${error}`, "err"]);
  });

  it("finds a template saved for the requested format", async () => {
    templates = [
      { name: "t", format: "pdf", createdAt: 1, settings: {} },
      { name: "t", format: "html", createdAt: 2, settings: {} },
    ];
    await handleExportRequest(request({ preset: { kind: "settings_template", name: "t" } }));
    expect(done()[0].ok).toBe(true);
  });

  it("treats an answer the host no longer waits for as a failed export", async () => {
    host.handlers.mcp_export_done = ({ done }) => {
      if ((done as { ok: boolean }).ok) throw "unknown req_id";
    };
    await handleExportRequest(request({}));
    expect(done().map((d) => d.ok)).toEqual([true, false]);
    expect(toast()).toEqual(["MCP 导出失败：unknown req_id", "err"]);
  });

  it.each([
    ["notes/Ch1.MD", "Ch1"],
    ["a\\b\\c.md", "c"],
    ["plain", "plain"],
    ["x.md.md", "x.md"],
  ])("names the export of %j after %j", (path, base) => expect(exportBaseName(path)).toBe(base));

  it("puts enhancements at the start or end of a page without head or body", () => {
    expect(applyEnhancements("<p>x</p>", { inject_css: "a{}", inject_js: "f()" })).toBe("<style>a{}</style><p>x</p><script>f()</script>");
    expect(applyEnhancements("<p>x</p>", { inject_css: null, inject_meta: "m" })).toBe("<p>x</p>");
  });
});

describe("active document requests", () => {
  it("answers the open vault's name, the file's path below its root and its title", async () => {
    usePanelStore.getState().openFile("/home/w/vault/notes/Ch1.MD", "Ch1", false);
    await handleActiveRequest("a1");
    expect(host.callsOf("mcp_active_done")).toEqual([{ done: { reqId: "a1", vault: "书架", path: "notes/Ch1.MD", title: "Ch1" } }]);
  });

  it("answers nulls with no document open", async () => {
    await handleActiveRequest("a2");
    expect(host.callsOf("mcp_active_done")).toEqual([{ done: { reqId: "a2", vault: null, path: null, title: null } }]);
  });

  it.each([
    ["C:\\Vault\\", "c:/vault/Notes/a.md", "Notes/a.md"],
    ["/home/w/vault", "/home/w/vault/a.md", "a.md"],
    ["/home/w/vault", "/home/w/vaultx/a.md", "home/w/vaultx/a.md"],
  ])("relative path of a file under %j", (root, file, rel) => expect(relativeToVault(root, file)).toBe(rel));
});

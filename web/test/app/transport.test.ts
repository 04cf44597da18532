import { describe, expect, it, vi } from "vitest";
import { platform } from "../../app/platform";
import { createEventHub, errorText, fromHost } from "../../app/transport";
import { installFakeHost, settle } from "./fakeHost";

describe("transport", () => {
  it.each([
    ["vault not found", "vault not found"],
    [new Error("access denied"), "access denied"],
    [{ message: "read failed" }, "read failed"],
    [42, "42"],
  ])("normalises the rejection %j to the plain error text", (reason, expected) => {
    expect(errorText(reason)).toBe(expected);
  });

  it("reads answers as the host sends them: values, nothing, or a marker whose text it fetches", async () => {
    const fetched: string[] = [];
    vi.stubGlobal("fetch", async (url: string) => {
      fetched.push(url);
      return new Response('[{"file":"文.md","hits":[]}]', { status: 200 });
    });
    try {
      expect(await fromHost(undefined)).toBeNull();
      expect(await fromHost({ a: [1] })).toEqual({ a: [1] });
      expect(await fromHost({ __velmarAnswer: "ab12" })).toEqual([{ file: "文.md", hits: [] }]);
      expect(fetched).toEqual(["/.host/answer/ab12"]);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("delivers events to every subscriber until it unsubscribes, isolating throwing listeners", async () => {
    const hub = createEventHub();
    const seen: unknown[] = [];
    vi.spyOn(console, "error").mockImplementation(() => {});
    await hub.listen("fs-changed", () => {
      throw new Error("boom");
    });
    const off = await hub.listen("fs-changed", (p) => seen.push(p));
    hub.dispatch("fs-changed", 1);
    off();
    hub.dispatch("fs-changed", 2);
    hub.dispatch("other", 3);
    expect(seen).toEqual([1]);
  });
});

describe("platform", () => {
  it.each<[string, () => Promise<unknown>, string, Record<string, unknown>]>([
    ["readFile", () => platform.fs.readFile("/v", "/v/a.md"), "read_file", { vaultRoot: "/v", path: "/v/a.md" }],
    ["moveNode", () => platform.fs.moveNode("/v", "/v/a.md", "/v/d"), "move_node", { vaultRoot: "/v", src: "/v/a.md", dstDir: "/v/d" }],
    ["saveImageToVault", () => platform.fs.saveImageToVault("/v", "p.png", new Uint8Array([1, 255])), "save_image_to_vault", { vaultRoot: "/v", filename: "p.png", data: new Uint8Array([1, 255]) }],
    ["saveBinaryFile from numbers", () => platform.fs.saveBinaryFile("/x.png", [0, 9]), "write_binary_file", { path: "/x.png", data: new Uint8Array([0, 9]) }],
    ["writeExport", () => platform.mcp.writeExport("/v", "a.docx", new Uint8Array([80, 75])), "mcp_write_export", { vaultRoot: "/v", filename: "a.docx", data: new Uint8Array([80, 75]) }],
    ["saveLastSession", () => platform.vault.saveLastSession("/v", "/v/a.md"), "save_last_session", { vaultPath: "/v", filePath: "/v/a.md" }],
    ["saveSnapshot", () => platform.history.saveSnapshot("/v", "/v/a.md", "t", null, 3), "save_snapshot", { vaultRoot: "/v", filePath: "/v/a.md", content: "t", label: null, wordCount: 3 }],
    ["replaceInVault", () => platform.search.replaceInVault("/v", "a", "b", true, false, false), "replace_in_vault", { vaultRoot: "/v", query: "a", replacement: "b", fuzzy: true, caseSensitive: false, regex: false }],
    ["setConfig", () => platform.mcp.setConfig({ enabled: true, port: 17321 }), "mcp_bridge_set_config", { cfg: { enabled: true, port: 17321 } }],
    ["showPdfSaveDialog", () => platform.dialog.showPdfSaveDialog(), "shell:dialog_save", { filters: [{ name: "PDF 文档", extensions: ["pdf"] }] }],
    ["pickFolder", () => platform.dialog.pickFolder(), "shell:dialog_open", { directory: true, multiple: false }],
  ])("%s sends the host's argument keys", async (_name, call, cmd, args) => {
    const host = installFakeHost();
    await call();
    expect(host.calls).toEqual([{ cmd, args }]);
  });

  it("turns byte arrays and templates into the page's forms", async () => {
    installFakeHost({
      read_binary_file: () => [0, 7, 255],
      mcp_bridge_get_templates: () => ({ version: 1 }),
    });
    expect(await platform.fs.readBinaryFile("/x")).toEqual(new Uint8Array([0, 7, 255]));
    expect(await platform.mcp.getTemplates()).toEqual([]);
    expect(platform.fs.toRenderUrl("C:\\Notes", ".images/p 1.png")).toBe(
      `velmar-asset://localhost/${encodeURIComponent("C:/Notes/.images/p 1.png")}`,
    );
    await expect(platform.webExtras.importFolder()).rejects.toMatch(/importFolder/);
  });

  it("rejects with the host's error text and resolves subscriptions to unsubscribe functions", async () => {
    const host = installFakeHost({
      read_file: () => {
        throw "read failed";
      },
    });
    await expect(platform.fs.readFile("/v", "/v/a.md")).rejects.toBe("read failed");
    const paths: string[][] = [];
    const off = await platform.fs.onFileChanged((p) => paths.push(p));
    host.emit("fs-file-changed", ["/v/a.md"]);
    off();
    host.emit("fs-file-changed", ["/v/b.md"]);
    await settle();
    expect(paths).toEqual([["/v/a.md"]]);
  });
});

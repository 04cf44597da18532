// The WebKit transport against a stand-in for WebKit's message handler and the page's scheme.
import { afterEach, describe, expect, it, vi } from "vitest";
import { invoke, invokeItems } from "../../app/transport";

interface Posted {
  cmd: string;
  args: Record<string, unknown>;
  bytes?: Record<string, string>;
}

function installWebKit(answer: (m: Posted) => unknown = () => null) {
  const posted: Posted[] = [];
  const uploads: { id: string; body: Uint8Array; length?: string }[] = [];
  let next = 0;
  let releaseUploads: () => void = () => {};
  const uploadsMayFinish = new Promise<void>((r) => (releaseUploads = r));
  vi.stubGlobal("window", {
    webkit: {
      messageHandlers: {
        velmar: {
          postMessage: (m: Posted) => {
            posted.push(m);
            return Promise.resolve().then(() => answer(m));
          },
        },
      },
    },
  });
  vi.stubGlobal("fetch", async (url: string, init?: { method?: string; body?: Uint8Array; headers?: Record<string, string> }) => {
    if (url === "/.host/upload" && init?.method === "POST") {
      await uploadsMayFinish;
      const id = `u${next++}`;
      uploads.push({ id, body: init.body!, length: init.headers?.["X-Upload-Length"] });
      return new Response(id);
    }
    if (url === "/.host/answer/list") return new Response(JSON.stringify([{ file: "a.md" }, { file: "b.md" }]));
    if (url.startsWith("/.host/answer/")) return new Response(JSON.stringify({ fetched: url.slice(14) }));
    return new Response("not found", { status: 404 });
  });
  return { posted, uploads, releaseUploads };
}

afterEach(() => vi.unstubAllGlobals());

describe("the WebKit transport", () => {
  it("answers the boot's first calls from the page itself, once each, and asks the host for the rest", async () => {
    const webkit = installWebKit((m) => `host:${m.cmd}`);
    const removed = vi.fn();
    const answers = { get_display_settings: { theme: "dark" }, take_pending_open_file: null, get_last_session: { vaultPath: "/v" } };
    vi.stubGlobal("document", {
      getElementById: (id: string) => (id === "velmar-boot" ? { textContent: JSON.stringify(answers), remove: removed } : null),
    });
    // A fresh page: the answers are read on its first call.
    vi.resetModules();
    const { invoke } = await import("../../app/transport");
    expect(await invoke("get_display_settings")).toEqual({ theme: "dark" });
    expect(removed).toHaveBeenCalledOnce();
    expect(await invoke("take_pending_open_file")).toBeNull();
    expect(await invoke("get_display_settings")).toBe("host:get_display_settings");
    expect(webkit.posted.map((m) => m.cmd)).toEqual(["get_display_settings"]);
    // Answers the boot did not use are stale once its first task is over.
    await new Promise((r) => setTimeout(r));
    expect(await invoke("get_last_session")).toBe("host:get_last_session");
  });

  it("uploads byte arguments and names them, keeping every other argument", async () => {
    const webkit = installWebKit();
    webkit.releaseUploads();
    const data = new Uint8Array([0, 7, 255]);
    await invoke("write_binary_file", { path: "/x.bin", data });
    // The size goes with the bytes: WebKit sends no Content-Length for them.
    expect(webkit.uploads).toEqual([{ id: "u0", body: data, length: "3" }]);
    expect(webkit.posted).toEqual([{ cmd: "write_binary_file", args: { path: "/x.bin" }, bytes: { data: "u0" } }]);
  });

  it("posts messages in call order while an earlier one still uploads", async () => {
    const webkit = installWebKit();
    const first = invoke("save_image_to_vault", { vaultRoot: "/v", filename: "a.png", data: new Uint8Array([1]) });
    const second = invoke("list_vaults");
    await new Promise((r) => setTimeout(r, 10));
    expect(webkit.posted).toEqual([]);
    webkit.releaseUploads();
    await Promise.all([first, second]);
    expect(webkit.posted.map((m) => m.cmd)).toEqual(["save_image_to_vault", "list_vaults"]);
  });

  it("fetches a large answer and passes rejections on as the host's plain text", async () => {
    installWebKit((m) => {
      if (m.cmd === "search_vault") return { __velmarAnswer: "a1" };
      throw new Error("vault not found");
    });
    expect(await invoke("search_vault", {})).toEqual({ fetched: "a1" });
    await expect(invoke("scan_vault", {})).rejects.toBe("vault not found");
  });

  it("hands over an array answer's items, fetched or not, and rejects with the host's text", async () => {
    installWebKit((m) => {
      if (m.cmd === "search_vault") return m.args.large ? { __velmarAnswer: "list" } : [{ file: "c.md" }];
      throw new Error("search cancelled");
    });
    for (const [large, files] of [[true, ["a.md", "b.md"]], [false, ["c.md"]]] as const) {
      const got: unknown[] = [];
      await invokeItems<{ file: string }>("search_vault", { large }, (items) => void got.push(...items.map((i) => i.file)));
      expect(got).toEqual(files);
    }
    await expect(invokeItems("cancel_search", {}, () => {})).rejects.toBe("search cancelled");
  });
});

// The page's channel to the host in the real application: bytes handed over as typed arrays,
// answers too large to build as values on the window's thread, messages nested beyond any record,
// a window that keeps working while a long search runs, and documents full of hostile markup.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { App, launchApp, withSession } from "../lib/app.ts";
import { editorText, screenshot } from "../lib/page.ts";

type Settled = { ok: unknown } | { err: string };

/**
 * Sends a command whose byte argument is built in the page as a Uint8Array, the way the page's
 * transport sends one: uploaded through the page's scheme, then named in the message.
 */
async function postBytes(app: App, cmd: string, args: Record<string, unknown>, size: number, offset = 0): Promise<Settled> {
  return app.browser.executeAsync(
    (cmd: string, args: Record<string, unknown>, size: number, offset: number, done: (a: Settled) => void) => {
      const buffer = new Uint8Array(size + offset);
      for (let i = 0; i < buffer.length; i++) buffer[i] = (i * 7 + 3) & 255;
      fetch("/.host/upload", { method: "POST", body: buffer.subarray(offset) })
        .then((r) => r.text())
        .then((id) => (window as any).webkit.messageHandlers.velmar.postMessage({ cmd, args, bytes: { data: id } }))
        .then(
          (v: unknown) => done({ ok: v ?? null }),
          (e: any) => done({ err: String(e?.message ?? e) }),
        );
    },
    cmd,
    args,
    size,
    offset,
  );
}

function pattern(size: number, offset = 0): Buffer {
  const out = Buffer.alloc(size);
  for (let i = 0; i < size; i++) out[i] = ((i + offset) * 7 + 3) & 255;
  return out;
}

describe("bytes and hostile messages through the page's channel", () => {
  let app: App;
  const big = "清晨的雾气还没有散去。".repeat(20000);
  before(async () => {
    app = await launchApp({ vault: { "a.md": "# A\n", "big.md": big } });
  });
  after(async () => app?.close());

  it("writes bytes the page hands over as a Uint8Array, a view into a larger buffer included", async () => {
    const target = join(app.dirs.root, "out.bin");
    assert.deepEqual(await postBytes(app, "write_binary_file", { path: target }, 3 << 20), { ok: null });
    assert.ok(readFileSync(target).equals(pattern(3 << 20)));
    assert.deepEqual(await postBytes(app, "write_binary_file", { path: target }, 1000, 24), { ok: null });
    assert.ok(readFileSync(target).equals(pattern(1000, 24)));
  });

  it("saves images and bridge exports from typed arrays", async () => {
    const image = await postBytes(app, "save_image_to_vault", { vaultRoot: app.dirs.vault, filename: "图.png" }, 4096);
    assert.ok("ok" in image, JSON.stringify(image));
    assert.ok(readFileSync(join(app.dirs.vault, image.ok as string)).equals(pattern(4096)));
    const exported = await postBytes(app, "mcp_write_export", { vaultRoot: app.dirs.vault, filename: "a.docx" }, 70000);
    assert.ok("ok" in exported, JSON.stringify(exported));
    assert.ok(readFileSync(join(app.dirs.vault, ".exports/a.docx")).equals(pattern(70000)));
    assert.deepEqual(readdirSync(join(app.dirs.vault, ".images")).length, 1);
  });

  it("refuses bytes that were never uploaded", async () => {
    const named = (id: string) =>
      app.browser.executeAsync((id: string, done: (a: Settled) => void) => {
        (window as any).webkit.messageHandlers.velmar
          .postMessage({ cmd: "write_binary_file", args: { path: "/tmp/never.bin" }, bytes: { data: id } })
          .then(
            (v: unknown) => done({ ok: v ?? null }),
            (e: any) => done({ err: String(e?.message ?? e) }),
          );
      }, id);
    assert.deepEqual(await named("0123"), { err: "invalid message: no uploaded bytes for `data`" });
  });

  it("delivers a large answer whole, fetched by the page instead of built on the window's thread", async () => {
    const raw = await app.browser.executeAsync((vaultRoot: string, path: string, done: (a: unknown) => void) => {
      (window as any).webkit.messageHandlers.velmar.postMessage({ cmd: "read_file", args: { vaultRoot, path } }).then(done);
    }, app.dirs.vault, join(app.dirs.vault, "big.md"));
    assert.equal(typeof (raw as { __velmarAnswer?: unknown }).__velmarAnswer, "string");
    assert.equal(await app.call("read_file", { vaultRoot: app.dirs.vault, path: join(app.dirs.vault, "big.md") }), big);
    assert.equal(await app.call("read_file", { vaultRoot: app.dirs.vault, path: join(app.dirs.vault, "a.md") }), "# A\n");
  });

  it("refuses messages nested beyond any record and keeps answering", async () => {
    const host = app.appPid();
    // Posts without waiting: WebKit itself never delivers nor settles a message 100,000 levels deep.
    const post = (depth: number) =>
      app.browser.execute((depth: number) => {
        const w = window as any;
        let v: unknown = 0;
        for (let i = 0; i < depth; i++) v = [v];
        w.__deep = w.__deep ?? {};
        w.__deep[depth] = "pending";
        w.webkit.messageHandlers.velmar.postMessage({ cmd: "list_vaults", args: { x: v } }).then(
          (r: unknown) => (w.__deep[depth] = { ok: r ?? null }),
          (e: any) => (w.__deep[depth] = { err: String(e?.message ?? e) }),
        );
      }, depth);
    const settled = (depth: number) => app.browser.execute((depth: number) => (window as any).__deep[depth], depth);
    await post(1000);
    await post(100000);
    await app.browser.waitUntil(async () => (await settled(1000)) !== "pending", { timeout: 10000 });
    assert.deepEqual(await settled(1000), { err: "invalid message: nesting deeper than 512 levels" });
    await new Promise((r) => setTimeout(r, 3000));
    const deepest = await settled(100000);
    assert.ok(deepest === "pending" || deepest.err?.startsWith("invalid message: "), JSON.stringify(deepest));
    assert.equal(app.appPid(), host, "the application ended");
    assert.deepEqual(await app.invoke("list_vaults", {}), { ok: [] });
  });
});

describe("the window while a long search runs", () => {
  let app: App;
  before(async () => {
    // Lines a regular expression of this shape cannot skip quickly: the search takes seconds and
    // finds nothing, so its answer costs nothing.
    let seed = 7;
    const line = () =>
      Array.from({ length: 60 }, () => ((seed = (seed * 1103515245 + 12345) & 0x7fffffff) >> 16) & 1 ? "a" : "b").join("");
    const slow = Array.from({ length: 50000 }, line).join("\n");
    app = await launchApp({
      vault: { "a.md": "# 第一章\n\n清晨的雾气还没有散去。\n", "slow.md": slow },
      prepare: withSession,
    });
    // The article list reads every file for its preview first; on a busy machine that takes a while.
    await app.browser.waitUntil(async () => (await editorText(app)).includes("清晨的雾气"), {
      timeout: 60000,
      timeoutMsg: "the last session's document was not restored",
    });
  });
  after(async () => app?.close());

  it("takes the writer's typing while the search is still running", async () => {
    const paragraph = await app.browser.$(".editor-panel .ProseMirror p");
    await paragraph.click();
    await app.browser.execute((vaultRoot: string) => {
      const w = window as any;
      w.__search = "running";
      w.webkit.messageHandlers.velmar
        .postMessage({
          cmd: "search_vault",
          args: { vaultRoot, query: "a[ab]{20}c", fuzzy: false, caseSensitive: true, regex: true },
        })
        .then(
          (r: unknown) => (w.__search = JSON.stringify(r)),
          (e: any) => (w.__search = `failed: ${e?.message ?? e}`),
        );
    }, app.dirs.vault);
    await app.browser.keys(["End", "x", "y", "z"]);
    await app.browser.waitUntil(async () => (await editorText(app)).includes("散去。xyz"), {
      timeout: 10000,
      timeoutMsg: "the typed characters did not appear",
    });
    const state = await app.browser.execute(() => (window as any).__search);
    await screenshot(app, "typing-during-search");
    assert.equal(state, "running", "the search had ended before the typing showed: the window waited for it");
    await app.browser.waitUntil(async () => (await app.browser.execute(() => (window as any).__search)) !== "running", {
      timeout: 300000,
      interval: 500,
      timeoutMsg: "the search never answered",
    });
    assert.equal(await app.browser.execute(() => (window as any).__search), "[]");
  });
});

describe("documents full of hostile markup", () => {
  const payloads = [
    "# 恶意内容测试",
    "<script>window.__pwned = 'script'</script>",
    '<img src="x" onerror="window.__pwned = \'onerror\'">',
    "<svg onload=\"window.__pwned = 'svg'\"><script>window.__pwned = 'svg-script'</script></svg>",
    "<iframe src=\"javascript:parent.__pwned = 'iframe'\"></iframe>",
    '<iframe srcdoc="<script>parent.__pwned = \'srcdoc\'</script>"></iframe>',
    "[点我](javascript:window.__pwned='link')",
    "![图](javascript:window.__pwned='image')",
    '<a href="javascript:window.__pwned = \'anchor\'">链接</a>',
    '<div onmouseover="window.__pwned = \'hover\'" style="height:40px">悬停这里</div>',
    '<object data="javascript:window.__pwned = \'object\'"></object><embed src="javascript:window.__pwned = \'embed\'">',
    '<math><mtext><table><mglyph><style><img src=x onerror="window.__pwned = \'mxss\'">',
    "正文里的 <b onclick=\"window.__pwned = 'inline'\">粗体</b> 与 <img src=x onerror=\"window.__pwned = 'inline-img'\">",
    "<details open ontoggle=\"window.__pwned = 'toggle'\"><summary>展开</summary>内容</details>",
  ].join("\n\n");
  let app: App;
  before(async () => {
    app = await launchApp({ vault: { "a.md": payloads + "\n" }, prepare: withSession });
    await app.browser.waitUntil(async () => (await editorText(app)).includes("恶意内容测试"), {
      timeout: 60000,
      timeoutMsg: "the document was not opened",
    });
  });
  after(async () => app?.close());

  it("runs nothing and lets no such markup into the page", async () => {
    const editor = await app.browser.$(".editor-panel .ProseMirror");
    // Everything a reader might do to a document: hover over it, click around in it.
    for (const text of ["悬停这里", "粗体", "展开"]) {
      const target = await app.browser.$(`//*[contains(@class,"ProseMirror")]//*[contains(text(),"${text}")]`);
      if (await target.isExisting()) {
        await target.moveTo().catch(() => undefined);
        await target.click().catch(() => undefined);
      }
    }
    await editor.click();
    await new Promise((r) => setTimeout(r, 1000));
    const found = await app.browser.execute(() => {
      const root = document.querySelector(".editor-panel .ProseMirror")!;
      const all = [...root.querySelectorAll("*")];
      return {
        pwned: (window as any).__pwned ?? null,
        scripts: [...document.querySelectorAll("script")].filter((s) => !s.src).length,
        active: root.querySelectorAll("script, iframe, object, embed, svg, math, style, form").length,
        handlers: all.flatMap((el) => [...el.attributes].map((a) => a.name)).filter((n) => n.startsWith("on")),
        jsUrls: all
          .flatMap((el) => ["href", "src", "data", "action", "srcdoc"].map((n) => el.getAttribute(n) ?? ""))
          .filter((v) => /^\s*javascript:/i.test(v) || /<script/i.test(v)),
        text: root.textContent ?? "",
      };
    });
    await screenshot(app, "hostile-markup");
    assert.equal(found.pwned, null);
    assert.equal(found.scripts, 0, "an inline script element reached the page");
    assert.equal(found.active, 0, "active markup reached the editor");
    assert.deepEqual(found.handlers, []);
    assert.deepEqual(found.jsUrls, []);
    assert.match(found.text, /恶意内容测试/);
  });
});

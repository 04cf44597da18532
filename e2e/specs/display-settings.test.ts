// Display settings in the real application: the settings dialog's themes, custom theme and editor
// measures, the status bar's font and theme popovers, the served fonts, and every choice surviving
// a restart. Screenshots of each theme go to the shared screenshot folder (lib/page.ts).
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { App, launchApp, type AppDirs } from "../lib/app.ts";
import { click, closeSettings, fill, openSettings, screenshot, storedDisplay, toastText, until, writeConfig } from "../lib/page.ts";

const chapter = "# 第一章 雾\n\n清晨的雾气还没有散去，远处的山只剩下一道淡淡的影子。\n\n## 小节\n\n她推开窗，风里有青草的味道。\n";

/** The app on `a.md` of a registered vault, with stored display settings when given. */
async function openDocument(options: { display?: unknown } = {}): Promise<App> {
  const prepare = (dirs: AppDirs) =>
    writeConfig(dirs, {
      vaults: [{ name: "书架", path: dirs.vault, lastOpenedAt: 1, lastFile: null }],
      last_session: { vaultPath: dirs.vault, filePath: join(dirs.vault, "a.md") },
      display_settings: options.display ?? null,
    });
  const app = await launchApp({ vault: { "a.md": chapter }, prepare });
  await app.browser.waitUntil(
    async () => app.browser.execute(() => (document.querySelector(".editor-panel .ProseMirror")?.textContent ?? "").includes("清晨")),
    { timeout: 15000, timeoutMsg: "the document did not open" },
  );
  return app;
}

const rootVar = (app: App, name: string) =>
  app.browser.execute((n: string) => getComputedStyle(document.documentElement).getPropertyValue(n).trim(), name);

/** The computed styles of the writing column, its first paragraph and its first heading. */
function editorStyles(app: App) {
  return app.browser.execute(() => {
    const column = document.querySelector(".editor-column")!;
    const p = column.querySelector(".ProseMirror p")!;
    const h1 = column.querySelector(".ProseMirror h1")!;
    const h2 = column.querySelector(".ProseMirror h2")!;
    const c = getComputedStyle(column);
    return {
      maxWidth: c.maxWidth,
      fontSize: c.fontSize,
      lineHeight: c.lineHeight,
      fontFamily: getComputedStyle(p).fontFamily,
      paraMargin: getComputedStyle(p).marginBottom,
      textIndent: getComputedStyle(p).textIndent,
      h1Align: getComputedStyle(h1).textAlign,
      h2Align: getComputedStyle(h2).textAlign,
      background: getComputedStyle(document.querySelector(".editor-area")!).backgroundColor,
    };
  });
}

const THEMES = [
  { label: "云霜", name: "default", attr: null, workspace: "#efefee", text1: "#4a4a44" },
  { label: "黑芝", name: "dark", attr: "dark", workspace: "#1a1a18", text1: "#acacac" },
  { label: "薄荷", name: "matcha", attr: "matcha", workspace: "#e4ebe6", text1: "#46564e" },
  { label: "桃露", name: "apricot", attr: "apricot", workspace: "#eee4e0", text1: "#694b43" },
];

describe("display settings", () => {
  let app: App;
  before(async () => {
    app = await openDocument();
  });
  after(async () => app?.close());

  for (const theme of [...THEMES.slice(1), THEMES[0]]) {
    it(`applies the ${theme.name} theme chosen in the dialog`, async () => {
      await openSettings(app, "外观");
      await click(app, `.theme-preset[data-theme-name="${theme.name}"]`);
      assert.equal(await app.browser.execute(() => document.documentElement.getAttribute("data-theme")), theme.attr);
      assert.equal(await rootVar(app, "--workspace"), theme.workspace);
      assert.equal(await rootVar(app, "--text-1"), theme.text1);
      // The host writes the choice while the page goes on.
      await until(app, `the ${theme.name} theme stored`, () => storedDisplay(app)?.theme === theme.name);
      await closeSettings(app);
      assert.equal(await app.browser.execute(() => document.querySelector(".status-theme")!.textContent), theme.label);
      await screenshot(app, `theme-${theme.name}`);
    });
  }

  it("derives a custom theme from a main colour and a tone", async () => {
    await openSettings(app, "外观");
    await click(app, ".custom-theme > .expandable-head");
    await click(app, '.main-swatch[aria-label="#5F7A6E"]');
    const light = await app.browser.execute(() => ({
      attr: document.documentElement.getAttribute("data-theme"),
      accent: document.documentElement.style.getPropertyValue("--accent"),
      workspace: document.documentElement.style.getPropertyValue("--workspace"),
    }));
    assert.deepEqual(light, { attr: null, accent: "#5F7A6E", workspace: "#EFF1F0" });
    await click(app, [".custom-theme", "button=深色"]);
    assert.equal(await app.browser.execute(() => document.documentElement.style.getPropertyValue("--workspace")), "#181B1A");
    // The host writes the choice while the page goes on.
    await until(app, "the dark custom theme stored", () => storedDisplay(app)?.customMode === "dark");
    const stored = storedDisplay(app);
    assert.equal(stored.theme, "custom");
    assert.equal(stored.customMainColor, "#5F7A6E");
    assert.equal(stored.customMode, "dark");
    assert.deepEqual(Object.keys(stored.customTheme as object), ["workspace", "card", "text1", "text2", "text3", "accent"]);

    // Fine tuning: a half-typed colour stays in its field, marked, until it is a colour.
    await click(app, ".fine-tune > .expandable-head");
    const field = await app.browser.$('input[aria-label="强调色色值"]');
    // The whole text at once, as a paste puts it (typing would pass through "123", a colour).
    await fill(app, 'input[aria-label="强调色色值"]', "12345");
    assert.equal(await field.getAttribute("aria-invalid"), "true");
    assert.equal(await app.browser.execute(() => document.documentElement.style.getPropertyValue("--accent")), "#5F7A6E");
    await field.addValue("6");
    assert.equal(await app.browser.execute(() => document.documentElement.style.getPropertyValue("--accent")), "#123456");
    await screenshot(app, "settings-appearance");
    await closeSettings(app);
    assert.equal(await app.browser.execute(() => document.querySelector(".status-theme")!.textContent), "自设");
    await screenshot(app, "theme-custom");
  });

  it("switches themes from the status bar's popover, the custom one included", async () => {
    await click(app, ".status-theme");
    await click(app, [".theme-popover", "button*=薄荷"]);
    assert.equal(await app.browser.execute(() => document.documentElement.getAttribute("data-theme")), "matcha");
    assert.equal(await app.browser.execute(() => document.querySelector(".theme-popover")), null, "choosing closes the popover");
    assert.equal(await app.browser.execute(() => document.documentElement.style.getPropertyValue("--workspace")), "");
    await click(app, ".status-theme");
    await click(app, [".theme-popover", "button*=自设"]);
    assert.equal(await app.browser.execute(() => document.documentElement.style.getPropertyValue("--accent")), "#123456");
  });

  it("applies the editor measures and heading alignment to the writing column", async () => {
    await openSettings(app, "编辑器");
    for (const [group, choice] of [
      ["编辑区宽度", "宽松"],
      ["行间距", "宽松"],
      ["段间距", "宽松"],
      ["标题对齐", "H1 居中"],
    ]) {
      await click(app, [`[role=radiogroup][aria-label="${group}"]`, `button=${choice}`]);
    }
    await click(app, 'button[role="switch"][aria-label="首行缩进"]');
    await closeSettings(app);
    await click(app, ".status-font");
    await click(app, [".font-popover [aria-label='字号']", "button=大"]);
    await app.browser.keys("Escape");
    const styles = await editorStyles(app);
    assert.equal(styles.maxWidth, "1080px");
    assert.equal(styles.fontSize, "20px");
    assert.equal(styles.lineHeight, "44px");
    assert.equal(styles.paraMargin, "30px");
    assert.equal(styles.textIndent, "40px");
    assert.equal(styles.h1Align, "center");
    assert.equal(styles.h2Align, "start");

    await openSettings(app, "编辑器");
    await click(app, ['[role=radiogroup][aria-label="标题对齐"]', "button=全部居中"]);
    assert.equal((await editorStyles(app)).h2Align, "center");
    await closeSettings(app);
  });

  it("loads each font served with the program only when it is chosen", async () => {
    const declared = () => app.browser.execute(() => [...document.querySelectorAll<HTMLLinkElement>("link[data-font-face]")].map((l) => l.dataset.fontFace));
    // Only the serif face of headings is declared without a setting asking for it.
    assert.deepEqual(await declared(), ["noto-serif-sc"]);
    const faces = [
      { label: "思源宋体", family: "Source Han Serif SC", id: "source-han-serif-sc" },
      { label: "文鼎PL中楷", family: "AR PL UKai CN", id: "ar-pl-ukai-cn" },
      { label: "霞鹜文楷", family: "LXGW WenKai", id: "lxgw-wenkai" },
      { label: "文鼎PL细上海宋", family: "AR PL UMing CN", id: "ar-pl-uming-cn" },
    ];
    for (const face of faces) {
      await click(app, ".status-font");
      await click(app, [".font-popover [aria-label='字体']", `button=${face.label}`]);
      await app.browser.waitUntil(async () => (await rootVar(app, "--font-content")).includes(face.family), {
        timeout: 20000,
        timeoutMsg: `the content font did not switch to ${face.family}`,
      });
      const loaded = await app.browser.execute((f: string) => document.fonts.check(`18px "${f}"`, "清晨的雾气"), face.family);
      assert.equal(loaded, true, `the files of ${face.family} were fetched and read`);
      assert.equal(await app.browser.execute(() => document.querySelector(".status-font")!.textContent), face.label);
      await screenshot(app, `font-${face.id}`);
      await app.browser.keys("Escape");
    }
    assert.deepEqual(await declared(), ["noto-serif-sc", ...faces.map((f) => f.id)]);
  });

  it("switches the content font to a system font from fontconfig through the status bar", async () => {
    const families = execFileSync("fc-list", [":", "family"], { encoding: "utf8" })
      .split("\n")
      .flatMap((l) => l.split(","))
      .map((f) => f.trim());
    const wanted = families.includes("DejaVu Serif") ? "DejaVu Serif" : families.find((f) => /^[A-Za-z ]+$/.test(f))!;

    // The dialog's picker lists what fontconfig knows, filtered case-insensitively.
    await openSettings(app, "外观");
    await click(app, ".content-font-picker > .expandable-head");
    const search = await app.browser.$(".content-font-picker input[type=search]");
    await search.setValue(wanted.toUpperCase());
    const option = await app.browser.$(".content-font-picker").$(`button=${wanted}`);
    await option.waitForExist({ timeout: 10000 });
    assert.match(await option.getCSSProperty("font-family").then((p) => String(p.value)), new RegExp(wanted.split(" ")[0], "i"));
    await option.click();
    await closeSettings(app);
    assert.equal(await app.browser.execute(() => document.querySelector(".status-font")!.textContent), wanted);

    // A preset clears the custom font; the popover's "自定义" brings the remembered one back.
    await click(app, ".status-font");
    await click(app, [".font-popover [aria-label='字体']", "button=默认"]);
    assert.equal(await app.browser.execute(() => document.querySelector(".status-font")!.textContent), "默认");
    await screenshot(app, "font-popover");
    await click(app, [".font-popover", "button=自定义"]);
    await app.browser.waitUntil(async () => (await rootVar(app, "--font-content")).startsWith(`"${wanted}"`), {
      timeoutMsg: "the custom font was not applied",
    });
    assert.match((await editorStyles(app)).fontFamily, new RegExp(wanted));
    assert.equal(await app.browser.execute(() => document.querySelector(".status-font")!.textContent), wanted);
    await app.browser.keys("Escape");
    assert.equal(storedDisplay(app).customFontMemo, wanted);
  });

  it("finds every choice restored after a restart", async () => {
    const saved = storedDisplay(app);
    const before = await editorStyles(app);
    const again = await openDocument({ display: saved });
    try {
      const root = await again.browser.execute(() => ({
        theme: document.documentElement.getAttribute("data-theme"),
        accent: document.documentElement.style.getPropertyValue("--accent"),
        align: document.documentElement.getAttribute("data-heading-align"),
      }));
      assert.deepEqual(root, { theme: null, accent: "#123456", align: "all-center" });
      const after = await editorStyles(again);
      assert.deepEqual(after, before);
      const labels = await again.browser.execute(() => [
        document.querySelector(".status-font")!.textContent,
        document.querySelector(".status-theme")!.textContent,
      ]);
      assert.deepEqual(labels, [saved.customFont, "自设"]);
    } finally {
      await again.close();
    }
  });
  it("says when a choice could not be stored", async () => {
    // A folder where the settings file belongs: the host can neither read nor replace it.
    const file = join(app.dirs.dataHome, "Velmar/vaults.json");
    const kept = readFileSync(file);
    rmSync(file);
    mkdirSync(file);
    try {
      await click(app, ".status-font");
      await click(app, [".font-popover [aria-label='字号']", "button=小"]);
      await until(app, "no failure toast", async () => (await toastText(app)).startsWith("保存显示设置失败："));
      await screenshot(app, "display-save-failed");
      assert.equal((await editorStyles(app)).fontSize, "16px", "the choice still applies to this window");
      await app.browser.keys("Escape");
    } finally {
      rmSync(file, { recursive: true });
      writeFileSync(file, kept);
    }
  });
});

async function freePort(): Promise<number> {
  const { createServer } = await import("node:net");
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address() as { port: number };
      server.close(() => resolve(port));
    });
  });
}

const text = (app: App, selector: string) => app.browser.execute((s: string) => document.querySelector(s)?.textContent ?? null, selector);

/** Types a port and leaves the field, which commits it. */
async function enterPort(app: App, value: string) {
  const field = await app.browser.$('input[aria-label="端口"]');
  await field.waitForEnabled({ timeout: 10000 });
  // Select what is there and type over it (WebDriver's clear does not empty a number field here).
  await field.click();
  await app.browser.keys(["Control", "a"]);
  await app.browser.keys(["Control"]);
  await app.browser.keys(["Backspace"]);
  await field.addValue(value);
  await click(app, [".bridge-section", "h3=MCP 桥接"]);
  await app.browser.waitUntil(async () => field.isEnabled(), { timeout: 10000 });
}

describe("settings dialog: bridge, shortcuts and about", () => {
  let app: App;
  before(async () => {
    app = await launchApp();
  });
  after(async () => {
    await app?.invoke("mcp_bridge_stop");
    await app?.close();
  });

  it("starts the bridge on the chosen port and restarts it when the port changes", async () => {
    await openSettings(app, "高级");
    assert.equal(await text(app, ".bridge-status"), "未运行");
    const first = await freePort();
    await enterPort(app, String(first));
    assert.deepEqual(await app.call("mcp_bridge_get_config"), { enabled: false, port: first });

    await click(app, 'button[role="switch"][aria-label="启用桥接"]');
    await app.browser.waitUntil(async () => (await text(app, ".bridge-status")) === `已运行 · 127.0.0.1:${first}`, {
      timeout: 10000,
      timeoutMsg: "the bridge did not start",
    });
    assert.equal((await fetch(`http://127.0.0.1:${first}/health`)).status, 200);

    const second = await freePort();
    await enterPort(app, String(second));
    assert.equal(await text(app, ".bridge-status"), `已运行 · 127.0.0.1:${second}`);
    assert.deepEqual(await app.call("mcp_bridge_status"), { running: true, port: second });
    assert.deepEqual(await app.call("mcp_bridge_get_config"), { enabled: true, port: second });
  });

  it("refuses a port outside 1024 to 65535 and puts the stored one back", async () => {
    const stored = ((await app.call("mcp_bridge_get_config")) as { port: number }).port;
    await enterPort(app, "80");
    assert.equal(await text(app, ".bridge-section .field-error"), "端口需在 1024 – 65535 之间");
    assert.equal(await (await app.browser.$('input[aria-label="端口"]')).getValue(), String(stored));
    assert.deepEqual(await app.call("mcp_bridge_status"), { running: true, port: stored });
  });

  it("says when the port is taken and leaves the switch off", async () => {
    const { createServer } = await import("node:net");
    const blocker = createServer();
    const taken = await new Promise<number>((resolve) => blocker.listen(0, "127.0.0.1", () => resolve((blocker.address() as { port: number }).port)));
    try {
      await enterPort(app, String(taken));
      assert.equal(await text(app, ".bridge-status"), "端口被占用，请改一个端口再启用");
      assert.equal(await (await app.browser.$('button[aria-label="启用桥接"]')).getAttribute("aria-checked"), "false");
      assert.deepEqual(await app.call("mcp_bridge_status"), { running: false, port: null });
    } finally {
      blocker.close();
    }
    await screenshot(app, "settings-bridge");
  });

  it("lists exactly the editor's keys", async () => {
    await openSettings(app, "快捷键");
    const rows = await app.browser.execute(() =>
      [...document.querySelectorAll(".shortcut-row")].map((row) => [
        row.querySelector(".setting-title")!.textContent,
        [...row.querySelectorAll(".key-combo")].map((c) => [...c.querySelectorAll("kbd")].map((k) => k.textContent).join("+")).join(" "),
      ]),
    );
    assert.deepEqual(rows, [
      ["加粗", "Ctrl+B"],
      ["斜体", "Ctrl+I"],
      ["行内代码", "Ctrl+`"],
      ["插入链接", "Ctrl+K"],
      ["保存", "Ctrl+S"],
      ["查找替换", "Ctrl+F"],
      ["撤销", "Ctrl+Z"],
      ["重做", "Ctrl+Y Ctrl+Shift+Z"],
    ]);
  });

  it("shows the version, the update row and the licence list", async () => {
    await openSettings(app, "关于");
    assert.equal(await text(app, ".about-version"), "版本 1.6.5 · Linux");
    assert.equal(await (await app.browser.$(".about-tab").$("button*=检查更新")).isEnabled(), true);
    await click(app, [".about-tab", "button*=第三方许可证"]);
    await app.browser.waitUntil(async () => (await text(app, ".license-generated")) !== null, {
      timeout: 10000,
      timeoutMsg: "the licence list did not load",
    });
    const groups = await app.browser.execute(() => [...document.querySelectorAll(".license-group h4")].map((h) => h.textContent));
    assert.equal(groups.length, 3);
    assert.match(groups[0]!, /^JavaScript \/ npm \d+$/);
    assert.match(groups[1]!, /^系统库 \d+$/);
    assert.equal(groups[2], "字体 5");
    await click(app, [".license-dialog", "button*=react-dom"]);
    assert.match((await text(app, ".license-entry.open .license-text")) ?? "", /MIT License/);
    await screenshot(app, "settings-licences");
    // Escape closes the licence list only.
    await app.browser.keys("Escape");
    await app.browser.waitUntil(async () => (await app.browser.execute(() => document.querySelector(".license-dialog"))) === null);
    assert.notEqual(await app.browser.execute(() => document.querySelector(".settings-overlay")), null);
    await screenshot(app, "settings-about");
  });
});

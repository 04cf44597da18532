// Editing in the real application: keys, the Markdown typing rules (with and without the setting,
// switched in the settings dialog, and through an input method's composition), pictures pasted and
// dropped, links, Ctrl+S.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, utimesSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { App, launchApp, withSession, type AppDirs } from "../lib/app.ts";
import { SHOTS, click, closeSettings, openSettings, storedDisplay, toastText } from "../lib/page.ts";

const EDITOR = ".editor-panel .ProseMirror";

const files: Record<string, string> = {
  "空白.md": "",
  "表格.md": "| 名 | 数 |\n| --- | --- |\n| 甲 | 1 |\n| 乙 | 2 |",
  "代码.md": "```js\nlet a = 1;\n```",
  "列表.md": "- 一\n\n  - 甲\n\n  - 乙",
  "图片.md": "配图：",
  "开关.md": "第一段",
  "链接.md": "见[官网](https://example.com/docs)和[下一章](第二章.md)。",
  "样式.md": [
    "# 写作的样子",
    "",
    "正文里有**加粗**、*斜体*、`行内代码`和[链接](https://example.com)。",
    "",
    "> 引用的一段话，放在浅色的底上。",
    "",
    "---",
    "",
    "```ts",
    "const 青帆 = \"安静的编辑器\";",
    "```",
    "",
    "- [x] 已完成的事",
    "",
    "- [ ] 还没做的事",
    "",
    "| 名称 | 数量 |",
    "| :---: | ---: |",
    "| 苹果 | 3 |",
    "| 梨 | 12 |",
  ].join("\n"),
};

/** The vault opened at `first` with the given display settings, and a stand-in web browser. */
function prepared(first: string, settings: Record<string, unknown> = {}) {
  return (dirs: AppDirs) => {
    withSession(dirs, first, settings);
    // A stand-in web browser: the desktop's default handler for web addresses records what it was given.
    const apps = join(dirs.dataHome, "applications");
    mkdirSync(apps, { recursive: true });
    const script = join(dirs.root, "browser.sh");
    writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${join(dirs.root, "opened.txt")}'\n`);
    chmodSync(script, 0o755);
    writeFileSync(
      join(apps, "velmar-test-browser.desktop"),
      `[Desktop Entry]\nType=Application\nName=Test Browser\nExec=${script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`,
    );
    const defaults = "[Default Applications]\nx-scheme-handler/http=velmar-test-browser.desktop\nx-scheme-handler/https=velmar-test-browser.desktop\n";
    mkdirSync(join(dirs.home, ".config"), { recursive: true });
    writeFileSync(join(dirs.home, ".config/mimeapps.list"), defaults);
  };
}

const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));
const onDisk = (app: App, name: string) => readFileSync(join(app.dirs.vault, name), "utf8");

async function shot(app: App, name: string): Promise<void> {
  mkdirSync(SHOTS, { recursive: true });
  // Text in a web font still loading is drawn invisible.
  await app.browser.executeAsync((done: () => void) => void document.fonts.ready.then(() => requestAnimationFrame(() => done())));
  await app.browser.saveScreenshot(join(SHOTS, `${name}.png`));
}

/** Opens a vault document from the article list and waits until the editor shows it. */
async function openDoc(app: App, name: string, shows: string): Promise<void> {
  const path = join(app.dirs.vault, name);
  await app.browser.waitUntil(
    () =>
      app.browser.execute((path: string) => {
        const item = document.querySelector<HTMLElement>(`.sb-article[data-path="${CSS.escape(path)}"]`);
        item?.click();
        return item !== null;
      }, path),
    { timeout: 10000, timeoutMsg: `${name} is not in the article list` },
  );
  await app.browser.waitUntil(
    () =>
      app.browser.execute(
        (selector: string, shows: string) => {
          const editor = document.querySelector(selector);
          return editor?.getAttribute("contenteditable") === "true" && (editor.textContent ?? "").includes(shows);
        },
        EDITOR,
        shows,
      ),
    { timeout: 10000, timeoutMsg: `${name} was not shown` },
  );
}

/** Puts the cursor at the end of the last text inside the `index`-th element matching `selector`. */
async function caretAtEnd(app: App, selector: string, index = 0): Promise<void> {
  const placed = await app.browser.execute(
    (editorSelector: string, selector: string, index: number) => {
      const editor = document.querySelector<HTMLElement>(editorSelector)!;
      const target = editor.querySelectorAll(selector)[index];
      if (!target) return false;
      editor.focus();
      const walker = document.createTreeWalker(target, NodeFilter.SHOW_TEXT);
      let last: Node | null = null;
      while (walker.nextNode()) last = walker.currentNode;
      if (last) getSelection()!.collapse(last, last.textContent!.length);
      else getSelection()!.collapse(target, 0);
      return true;
    },
    EDITOR,
    selector,
    index,
  );
  assert.ok(placed, `no ${selector} in the editor`);
  await pause(150); // the editor reads the new selection on selectionchange
}

/** Saves with Ctrl+S and waits for the file to hold `expected`. */
async function savedAs(app: App, name: string, expected: string): Promise<void> {
  await app.browser.keys(["Control", "s"]);
  await app.browser.waitUntil(async () => onDisk(app, name) === expected, {
    timeout: 5000,
    timeoutMsg: `${name} holds ${JSON.stringify(onDisk(app, name))}, not ${JSON.stringify(expected)}`,
  });
}

/**
 * Types text and named keys ("Enter", "Tab") through WebDriver's key actions, one key per action
 * sequence: within one sequence the driver loses keys (a repeated key, a space before Han text).
 */
async function type(app: App, ...keys: string[]): Promise<void> {
  for (const key of keys.flatMap((k) => (/^[A-Z][a-z]+$/.test(k) ? [k] : [...k]))) await app.browser.keys(key);
}

const editorHtml = (app: App) => app.browser.execute((s: string) => document.querySelector(s)!.innerHTML, EDITOR);

/** Sends a paste of generated pictures (and other files) to the editor, as the web view would. */
async function pasteFiles(app: App, kinds: ("png" | "pdf")[], how: "paste" | "drop" = "paste"): Promise<void> {
  const error = await app.browser.executeAsync(
    (selector: string, kinds: string[], how: string, done: (error: string | null) => void) => {
      const picture = (color: string) =>
        new Promise<Blob>((resolve) => {
          const canvas = document.createElement("canvas");
          canvas.width = 160;
          canvas.height = 90;
          const g = canvas.getContext("2d")!;
          g.fillStyle = color;
          g.fillRect(0, 0, 160, 90);
          canvas.toBlob((blob) => resolve(blob!), "image/png");
        });
      const colors = ["#3a70b8", "#c94040", "#3d7a58"];
      Promise.all(
        kinds.map(async (kind, i) =>
          kind === "png"
            ? new File([await picture(colors[i % colors.length])], `截图${i + 1}.png`, { type: "image/png" })
            : new File(["%PDF-1.7\n"], "资料.pdf", { type: "application/pdf" }),
        ),
      ).then((list) => {
        const data = new DataTransfer();
        for (const file of list) data.items.add(file);
        const editor = document.querySelector<HTMLElement>(selector)!;
        if (how === "paste") {
          editor.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
        } else {
          const target = editor.querySelector("p")!.getBoundingClientRect();
          const at = { clientX: target.left + 4, clientY: target.top + target.height / 2 };
          editor.dispatchEvent(new DragEvent("dragover", { dataTransfer: data, bubbles: true, cancelable: true, ...at }));
          editor.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true, ...at }));
        }
        done(null);
      }, (e) => done(String(e)));
    },
    EDITOR,
    kinds,
    how,
  );
  assert.equal(error, null);
}

describe("editing with the typing rules off (the default)", () => {
  let app: App;
  before(async () => {
    app = await launchApp({ vault: files, prepare: prepared("空白.md") });
    await app.browser.waitUntil(() => app.browser.execute((s: string) => document.querySelector(s) !== null, EDITOR), {
      timeout: 15000,
      timeoutMsg: "no editor",
    });
  });
  after(() => app?.close());

  it("an empty document shows the hint, and Markdown typed into it stays as typed", async () => {
    await openDoc(app, "空白.md", "");
    const hint = await app.browser.execute((s: string) => document.querySelector(`${s} .pm-placeholder`)?.textContent ?? null, EDITOR);
    assert.equal(hint, "Start writing...");
    await shot(app, "editing-empty");
    await caretAtEnd(app, "p");
    await type(app, "# 标题 **粗**");
    const html = await editorHtml(app);
    assert.doesNotMatch(html, /<h1|<strong/);
    assert.doesNotMatch(html, /pm-placeholder/);
    await savedAs(app, "空白.md", "\\# 标题 \\*\\*粗\\*\\*");
  });

  it("Enter in a table's last row adds a new paragraph after the table each time", async () => {
    await openDoc(app, "表格.md", "乙");
    await caretAtEnd(app, "td", 3);
    await type(app, "Enter", "后记");
    await caretAtEnd(app, "td", 3);
    await app.browser.keys(["Enter"]);
    const blocks = await app.browser.execute((s: string) => [...document.querySelector(s)!.children].map((el) => el.tagName + ":" + el.textContent), EDITOR);
    assert.deepEqual(blocks.slice(1), ["P:", "P:后记"]);
    await type(app, "又一段");
    await savedAs(app, "表格.md", "| 名 | 数 |\n| --- | --- |\n| 甲 | 1 |\n| 乙 | 2 |\n\n又一段\n\n后记");
  });

  it("Enter in another row goes to the cell below", async () => {
    await caretAtEnd(app, "th", 0);
    await type(app, "Enter", "x");
    const cells = await app.browser.execute((s: string) => [...document.querySelectorAll(`${s} td`)].map((td) => td.textContent), EDITOR);
    assert.deepEqual(cells, ["x甲", "1", "乙", "2"]);
  });

  it("Enter twice at the end of a code block: an empty line, then out of the block", async () => {
    await openDoc(app, "代码.md", "let a");
    await caretAtEnd(app, "pre");
    await app.browser.keys(["Enter"]);
    assert.equal(await app.browser.execute((s: string) => document.querySelector(`${s} pre`)!.textContent, EDITOR), "let a = 1;\n");
    await type(app, "Enter", "正文");
    await savedAs(app, "代码.md", "```js\nlet a = 1;\n```\n\n正文");
  });

  it("Tab in a nested list sinks the item, Shift+Tab lifts it back", async () => {
    await openDoc(app, "列表.md", "乙");
    await caretAtEnd(app, "li li", 1);
    await app.browser.keys(["Tab"]);
    await savedAs(app, "列表.md", "- 一\n\n  - 甲\n\n    * 乙");
    await shot(app, "editing-nested-list");
    await app.browser.keys(["Shift", "Tab"]);
    await savedAs(app, "列表.md", "- 一\n\n  - 甲\n\n  - 乙");
    const focused = await app.browser.execute((s: string) => document.activeElement === document.querySelector(s), EDITOR);
    assert.equal(focused, true, "Tab took the focus out of the editor");
  });

  it("a picture that cannot be stored leaves no trace and says so", async () => {
    await openDoc(app, "图片.md", "配图");
    // A file where the pictures' folder should be: the host cannot store anything.
    const blocker = join(app.dirs.vault, ".images");
    writeFileSync(blocker, "");
    try {
      const html = await editorHtml(app);
      await caretAtEnd(app, "p");
      await pasteFiles(app, ["png"]);
      await app.browser.waitUntil(async () => (await toastText(app)).startsWith("上传图片「截图1.png」失败："), { timeout: 5000, timeoutMsg: "no message" });
      await app.browser.waitUntil(async () => (await editorHtml(app)) === html, { timeout: 2000, timeoutMsg: "the paste left something behind" });
    } finally {
      rmSync(blocker);
    }
  });

  it("two pictures pasted at once both go in, stored under .images", async () => {
    await caretAtEnd(app, "p");
    // The pictures reach the host only once the test lets them, so their pulsing placeholders can be seen.
    await app.browser.execute(() => {
      const handler = (window as any).webkit.messageHandlers.velmar;
      const post = handler.postMessage.bind(handler);
      const gate = new Promise((open) => ((window as any).openUploads = open));
      handler.postMessage = (message: { cmd: string }) =>
        message.cmd === "save_image_to_vault" ? gate.then(() => post(message)) : post(message);
    });
    await pasteFiles(app, ["png", "png"]);
    await app.browser.waitUntil(() => app.browser.execute(() => document.querySelectorAll(".pm-image-uploading").length === 2), {
      timeout: 5000,
      timeoutMsg: "no placeholders while the pictures upload",
    });
    await shot(app, "editing-uploading");
    await app.browser.execute(() => (window as any).openUploads());
    await app.browser.waitUntil(
      () => app.browser.execute((s: string) => document.querySelectorAll(`${s} .pm-image-picture`).length === 2 && !document.querySelector(".pm-image-uploading"), EDITOR),
      { timeout: 10000, timeoutMsg: "the two pictures did not both arrive" },
    );
    const stored = readdirSync(join(app.dirs.vault, ".images")).sort();
    assert.equal(stored.length, 2);
    assert.ok(stored.every((name) => /^截图[12]-[a-z0-9]+\.png$/.test(name)), stored.join(", "));
    for (const name of stored) assert.ok(statSync(join(app.dirs.vault, ".images", name)).size > 60);
    await app.browser.keys(["Control", "s"]);
    await app.browser.waitUntil(async () => (onDisk(app, "图片.md").match(/!\[\]\(\.images\/截图\d-[a-z0-9]+\.png\)/g) ?? []).length === 2, {
      timeout: 5000,
      timeoutMsg: `the document holds ${onDisk(app, "图片.md")}`,
    });
    await pause(300);
    await shot(app, "editing-two-pictures");
  });

  it("a dropped picture goes where it is dropped", async () => {
    await pasteFiles(app, ["png"], "drop");
    await app.browser.waitUntil(() => app.browser.execute((s: string) => document.querySelectorAll(`${s} .pm-image-picture`).length === 3, EDITOR), {
      timeout: 10000,
      timeoutMsg: "the dropped picture did not arrive",
    });
    assert.equal(readdirSync(join(app.dirs.vault, ".images")).length, 3);
  });

  it("a pasted PDF inserts nothing and says why", async () => {
    const html = await editorHtml(app);
    await caretAtEnd(app, "p");
    await pasteFiles(app, ["pdf"]);
    await app.browser.waitUntil(async () => (await toastText(app)) === "只能插入图片文件", { timeout: 5000, timeoutMsg: "no message" });
    assert.equal(await editorHtml(app), html);
    assert.equal(readdirSync(join(app.dirs.vault, ".images")).length, 3);
  });

  it("Ctrl+S writes a clean document at once", async () => {
    await openDoc(app, "链接.md", "官网");
    const file = join(app.dirs.vault, "链接.md");
    utimesSync(file, new Date(2001, 0, 1), new Date(2001, 0, 1));
    await caretAtEnd(app, "p");
    await app.browser.keys(["Control", "s"]);
    await app.browser.waitUntil(async () => statSync(file).mtime.getFullYear() > 2001, { timeout: 5000, timeoutMsg: "not written" });
    assert.equal(onDisk(app, "链接.md"), files["链接.md"]);
  });

  it("Ctrl marks links as clickable; Ctrl-click opens a web address through the desktop, a relative one is refused", async () => {
    await caretAtEnd(app, "p");
    const ctrl = () => app.browser.execute((s: string) => document.querySelector(s)!.hasAttribute("data-ctrl"), EDITOR);
    await app.browser.performActions([{ type: "key", id: "kb", actions: [{ type: "keyDown", value: "\uE009" }] }]);
    assert.equal(await ctrl(), true);
    const cursor = await app.browser.execute((s: string) => getComputedStyle(document.querySelector(`${s} a`)!).cursor, EDITOR);
    assert.equal(cursor, "pointer");
    await app.browser.performActions([{ type: "key", id: "kb", actions: [{ type: "keyUp", value: "\uE009" }] }]);
    await app.browser.releaseActions();
    assert.equal(await ctrl(), false);

    const ctrlClick = async (index: number) => {
      const link = (await app.browser.$$(`${EDITOR} a`))[index];
      await app.browser.performActions([
        { type: "key", id: "kb", actions: [{ type: "keyDown", value: "\uE009" }] },
        { type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", origin: link, x: 0, y: 0 }, { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }] },
      ]);
      await app.browser.performActions([{ type: "key", id: "kb", actions: [{ type: "keyUp", value: "\uE009" }] }]);
      await app.browser.releaseActions();
    };
    const opened = join(app.dirs.root, "opened.txt");
    await ctrlClick(0);
    await app.browser.waitUntil(async () => existsSync(opened) && readFileSync(opened, "utf8").includes("https://example.com/docs"), {
      timeout: 10000,
      timeoutMsg: "the web address was not handed to the desktop",
    });
    await ctrlClick(1);
    await app.browser.waitUntil(async () => (await toastText(app)).startsWith("打开链接失败："), { timeout: 5000, timeoutMsg: "no message" });
    assert.equal(readFileSync(opened, "utf8"), "https://example.com/docs\n");
  });

  it("the writing surface: quotes, rules, code, task lists, tables and links are styled", async () => {
    await openDoc(app, "样式.md", "写作的样子");
    const styles = await app.browser.execute((s: string) => {
      const editor = document.querySelector(s)!;
      const css = (sel: string) => getComputedStyle(editor.querySelector(sel)!);
      return {
        quoteRule: css("blockquote").borderLeftWidth,
        hr: css("hr").borderTopWidth,
        code: css("pre").fontSize,
        mono: css("pre").fontFamily,
        table: css("table").fontSize,
        headRule: css("tr:first-child > th").borderBottomWidth,
        taskBullets: css('ul[data-type="task-list"]').listStyleType,
        link: css("a").textDecorationLine,
      };
    }, EDITOR);
    assert.deepEqual(styles, {
      quoteRule: "3px",
      hr: "1px",
      code: "14px",
      mono: '"Cascadia Code", "Fira Code", monospace',
      table: "18px",
      headRule: "2px",
      taskBullets: "none",
      link: "underline",
    });
    await shot(app, "editing-surface");
  });
});

describe("editing with the typing rules on", () => {
  let app: App;
  before(async () => {
    app = await launchApp({ vault: files, prepare: prepared("空白.md", { markdownInput: true }) });
    await openDoc(app, "空白.md", "");
  });
  after(() => app?.close());

  it("block and inline Markdown typed becomes structure", async () => {
    await caretAtEnd(app, "p");
    await type(app, "# 标题", "Enter", "- 项目", "Enter", "Enter", "说**重点**和`代码`");
    await savedAs(app, "空白.md", "# 标题\n\n* 项目\n\n说**重点**和`代码`");
    await shot(app, "editing-rules-on");
  });

  it("# typed during an input method's composition converts nothing until the composition ends", async () => {
    await app.browser.keys(["Enter"]);
    // What an input method does: composition events around text it writes into the page itself.
    const during = await app.browser.execute((s: string) => {
      const editor = document.querySelector<HTMLElement>(s)!;
      const compose = (data: string) => {
        editor.dispatchEvent(new CompositionEvent("compositionupdate", { data, bubbles: true }));
        editor.dispatchEvent(new InputEvent("beforeinput", { inputType: "insertCompositionText", data, isComposing: true, bubbles: true }));
        const paragraph = editor.lastElementChild!;
        let text = paragraph.firstChild;
        if (text instanceof Text) text.data = data;
        else text = paragraph.insertBefore(document.createTextNode(data), text);
        getSelection()!.collapse(text, data.length);
        editor.dispatchEvent(new InputEvent("input", { inputType: "insertCompositionText", data, isComposing: true, bubbles: true }));
      };
      editor.dispatchEvent(new CompositionEvent("compositionstart", { data: "", bubbles: true }));
      compose("#");
      compose("# ");
      return new Promise<string>((resolve) => setTimeout(() => resolve(`${editor.lastElementChild!.tagName}:${editor.lastElementChild!.textContent}`), 300));
    }, EDITOR);
    assert.equal(during, "P:# ");
    // The editor has taken the composed text into its document, still as a paragraph.
    const taken = await app.browser.execute((s: string) => {
      const drawn = (document.querySelector(s) as any).pmViewDesc.node.lastChild;
      return `${drawn.type.name}:${drawn.textContent}`;
    }, EDITOR);
    assert.equal(taken, "paragraph:# ");
    await app.browser.execute((s: string) => {
      document.querySelector(s)!.dispatchEvent(new CompositionEvent("compositionend", { data: "# ", bubbles: true }));
    }, EDITOR);
    await app.browser.waitUntil(() => app.browser.execute((s: string) => document.querySelector(s)!.lastElementChild!.tagName === "H1", EDITOR), {
      timeout: 5000,
      timeoutMsg: "the heading rule did not run when the composition ended",
    });
    await type(app, "第二章");
    await savedAs(app, "空白.md", "# 标题\n\n* 项目\n\n说**重点**和`代码`\n\n# 第二章");
  });
});

/** The editor's blocks as "TAG:text". */
const blocks = (app: App) =>
  app.browser.execute((s: string) => [...document.querySelector(s)!.children].map((el) => `${el.tagName}:${el.textContent}`), EDITOR);

/** Turns "Markdown 语法输入" on or off in the settings dialog, then gives the keyboard back to the editor. */
async function switchTypingRules(app: App, on: boolean): Promise<void> {
  await openSettings(app, "编辑器");
  const toggle = '.settings-overlay button[role="switch"][aria-label="Markdown 语法输入"]';
  assert.equal(await (await app.browser.$(toggle)).getAttribute("aria-checked"), String(!on));
  await click(app, toggle);
  assert.equal(await (await app.browser.$(toggle)).getAttribute("aria-checked"), String(on));
  await closeSettings(app);
  assert.equal(storedDisplay(app).markdownInput, on);
  await app.browser.execute((s: string) => document.querySelector<HTMLElement>(s)!.focus(), EDITOR);
  await pause(150); // the editor puts its own selection back into the page once focused
}

/** Presses `keys` until the editor shows `expected` (at most `limit` times); undo groups follow the typing's pace. */
async function pressUntil(app: App, keys: string[], expected: string[], limit = 8): Promise<void> {
  for (let i = 0; i < limit && JSON.stringify(await blocks(app)) !== JSON.stringify(expected); i++) {
    await app.browser.keys(keys);
    await pause(100);
  }
  assert.deepEqual(await blocks(app), expected);
}

describe("the typing rules switched in the settings dialog with a document open", () => {
  let app: App;
  before(async () => {
    app = await launchApp({ vault: files, prepare: prepared("开关.md") });
    await openDoc(app, "开关.md", "第一段");
  });
  after(() => app?.close());

  it("switched on, they apply at once, and the document, the cursor and the undo history stay", async () => {
    await caretAtEnd(app, "p");
    await type(app, "Enter", "# 甲");
    assert.deepEqual(await blocks(app), ["P:第一段", "P:# 甲"]);
    await switchTypingRules(app, true);
    // The cursor is still after "# 甲": the next block goes below it.
    await type(app, "Enter", "## 乙");
    const typed = ["P:第一段", "P:# 甲", "H2:乙"];
    assert.deepEqual(await blocks(app), typed);
    await shot(app, "editing-rules-switched-on");
    // What was typed before the switch is still in the undo history, and comes back with redo.
    await pressUntil(app, ["Control", "z"], ["P:第一段"]);
    await pressUntil(app, ["Control", "y"], typed);
  });

  it("switched off again, Markdown typed stays as typed", async () => {
    await switchTypingRules(app, false);
    await type(app, "Enter", "> 引", "Enter", "说**重点**");
    assert.deepEqual(await blocks(app), ["P:第一段", "P:# 甲", "H2:乙", "P:> 引", "P:说**重点**"]);
    assert.equal(await app.browser.execute((s: string) => document.querySelector(s)!.querySelector("strong"), EDITOR), null);
    await pressUntil(app, ["Control", "z"], ["P:第一段"]);
  });
});

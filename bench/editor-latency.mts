// Opening and typing in the running application on the generated 1 MB document, next to a small
// document of the same kind measured in the same run. Run from e2e/ (its node_modules provide tsx
// and WebdriverIO) under a display, by bench-editor.sh.
//
// Both figures are taken inside the page, so WebDriver's round trips do not count:
//   open      click on the document in the article list -> the frame that shows its last heading
//             has been painted. The 1 MB document is opened from a small one, the small reference
//             from another small one; going from the 1 MB document to a small one is shown too;
//   keystroke a character typed at the start of a frame (through the browser's own editing, as a
//             key would) -> the frame that shows it has been painted. Under one frame means the
//             keystroke reaches the screen in the next frame. Of that, "editor" is the time until
//             the editor has taken the character and updated its view, and "page work" the part of
//             it that is the page's own: from the editor starting to read the changed DOM (its
//             observer taking the mutation records) to the end of its update (state apply with every
//             plugin, view update), without WebKit's own editing before it.
//
// The editor runs with every plugin of the writing surface, the Markdown typing rules included.
//
// The reference is WebKit itself: the editor's drawn 1 MB document copied into a bare contenteditable
// element in the same window (no editor code at all), opened by setting its HTML and typed into the
// same way. It is the floor any editor on this engine and machine starts from. The two sides take
// turns (an open each, then batches of keystrokes each), so the load of a shared machine falls on
// both. The page work's reference is the same work on the small document: it must not grow with
// the document. Every row prints its reference, ratio, target and verdict; a miss fails the run.
import { join } from "node:path";
import { launchApp, withSession, type App, type AppDirs } from "../e2e/lib/app.ts";
import { generateDocument } from "./markdown-corpus.mjs";

const OPEN_TARGET_MS = 1000;
const OPEN_RATIO_TARGET = 1.1;
const KEY_TARGET_MS = 16;
const PAGE_WORK_TARGET_MS = 2;
const KEY_RATIO_TARGET = 1.0; // no slower than WebKit alone, with every plugin on
const OPEN_ROUNDS = 3;
const KEYSTROKES = 60;
// Keystrokes per WebDriver request: a request that runs for minutes on a busy machine times out.
const KEY_BATCH = 10;
const KEY_GAP_MS = 100; // a fast typist: ten characters a second

interface Doc {
  name: string;
  text: string;
  lastHeading: string;
}

function makeDoc(name: string, bytes: number, tail = ""): Doc {
  const text: string = generateDocument(bytes) + tail;
  const headings = [...text.matchAll(/^## (.+)$/gm)];
  return { name, text, lastHeading: headings[headings.length - 1]![1]! };
}

const big = makeDoc("big.md", 1024 * 1024);
const small = makeDoc("small.md", 1024);
// Another small document, told apart by its last heading.
const other = makeDoc("other.md", 1024, "\n\n## 另一篇\n");

/** A registered vault whose last session is the small document, with the Markdown typing rules on. */
const prepare = (dirs: AppDirs) => withSession(dirs, small.name, { markdownInput: true });

/** Clicks the document in the article list; milliseconds until its last heading has been painted. */
async function timeOpen(app: App, doc: Doc): Promise<number> {
  const ms = await app.browser.executeAsync(
    (path: string, lastHeading: string, done: (ms: number) => void) => {
      const item = document.querySelector<HTMLElement>(`.sb-article[data-path="${CSS.escape(path)}"]`);
      if (!item) return done(-1);
      // A message posted during a frame's callbacks arrives once that frame has been painted.
      const afterPaint = (fn: () => void) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = fn;
        channel.port2.postMessage(null);
      };
      const start = performance.now();
      item.click();
      const check = () => {
        const headings = document.querySelectorAll(".editor-panel .ProseMirror h2");
        if (headings[headings.length - 1]?.textContent?.includes(lastHeading)) afterPaint(() => done(performance.now() - start));
        else requestAnimationFrame(check);
      };
      requestAnimationFrame(check);
    },
    join(app.dirs.vault, doc.name),
    doc.lastHeading,
  );
  if (ms < 0) throw new Error(`${doc.name} is not in the article list`);
  return ms;
}

/** The element typed into: the editor, or the bare contenteditable copy of it. */
type Target = "editor" | "bare";
const EDITOR_SELECTOR = ".editor-panel .ProseMirror:not(.bench-bare)";
const BARE_SELECTOR = ".editor-panel .bench-bare";

/**
 * Shows one side and hides the other. The bare side is made on its first showing from the editor's
 * drawn document (the editor must then show the document the reference is of).
 */
async function showSide(app: App, target: Target): Promise<void> {
  await app.browser.execute((editorSelector: string, target: Target) => {
    const editor = document.querySelector<HTMLElement>(editorSelector)!;
    let bare = document.querySelector<HTMLElement>(".bench-bare");
    if (!bare && target === "bare") {
      bare = document.createElement("div");
      bare.className = `${editor.className.replace("ProseMirror-focused", "")} bench-bare`;
      bare.contentEditable = "true";
      bare.innerHTML = editor.innerHTML;
      editor.after(bare);
    }
    editor.style.display = target === "editor" ? "" : "none";
    if (bare) bare.style.display = target === "bare" ? "" : "none";
  }, EDITOR_SELECTOR, target);
}

/** Drops the bare side and shows the editor again. */
async function dropBare(app: App): Promise<void> {
  await showSide(app, "editor");
  await app.browser.execute(() => document.querySelector(".bench-bare")?.remove());
}

/**
 * Shows the editor's drawn document, as HTML, in a fresh bare contenteditable element in the
 * editor's place; milliseconds until its last heading is painted.
 */
async function timeBareOpen(app: App, doc: Doc): Promise<number> {
  await dropBare(app);
  await showSide(app, "bare");
  return app.browser.executeAsync(
    (bareSelector: string, lastHeading: string, done: (ms: number) => void) => {
      const afterPaint = (fn: () => void) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = fn;
        channel.port2.postMessage(null);
      };
      const bare = document.querySelector<HTMLElement>(bareSelector)!;
      const html = bare.innerHTML;
      bare.innerHTML = "";
      // The emptied element is painted first, so only the showing is timed.
      requestAnimationFrame(() =>
        afterPaint(() => {
          const start = performance.now();
          bare.innerHTML = html;
          const check = () => {
            const headings = bare.querySelectorAll("h2");
            if (headings[headings.length - 1]?.textContent?.includes(lastHeading)) afterPaint(() => done(performance.now() - start));
            else requestAnimationFrame(check);
          };
          requestAnimationFrame(check);
        }),
      );
    },
    BARE_SELECTOR,
    doc.lastHeading,
  );
}

interface Keystroke {
  total: number;
  editor: number;
  /** The page's own work on the change; -1 for the bare element, which has none. */
  page: number;
}

/**
 * Shows the side and types `count` characters at the end of a paragraph in the middle of its
 * document, one every KEY_GAP_MS; for each, milliseconds until the painted frame shows it.
 */
async function timeTyping(app: App, target: Target, count = KEYSTROKES): Promise<{ samples: Keystroke[]; dirty: boolean }> {
  await showSide(app, target);
  const selector = target === "editor" ? EDITOR_SELECTOR : BARE_SELECTOR;
  const placed = await app.browser.execute((selector: string) => {
    const editor = document.querySelector<HTMLElement>(selector)!;
    const paragraphs = Array.from(editor.querySelectorAll(":scope > p"));
    for (let i = Math.floor(paragraphs.length / 2); i < paragraphs.length; i++) {
      const last = paragraphs[i]!.lastChild;
      if (last?.nodeType !== Node.TEXT_NODE) continue;
      paragraphs[i]!.scrollIntoView({ block: "center" });
      editor.focus();
      getSelection()!.collapse(last, last.textContent!.length);
      return true;
    }
    return false;
  }, selector);
  if (!placed) throw new Error("no paragraph ending in text to type into");
  // The editor takes over the selection; whatever the showing or the last open left to do settles.
  await new Promise((r) => setTimeout(r, 2000));

  const samples: Keystroke[] = [];
  let dirty = false;
  while (samples.length < count) {
    const batch = await typeBatch(app, selector, Math.min(KEY_BATCH, count - samples.length));
    samples.push(...batch.samples);
    dirty ||= batch.dirty;
  }
  return { samples, dirty };
}

const notDirty = () => new Error("typing did not mark the document dirty");

/**
 * Types `count` characters where the selection is, one every KEY_GAP_MS. `dirty`: the page showed the
 * document as changed once the last of them was painted (between batches an autosave may clean it).
 */
async function typeBatch(app: App, selector: string, count: number): Promise<{ samples: Keystroke[]; dirty: boolean }> {
  type Result = { samples: Keystroke[]; dirty: boolean } | { error: string };
  const result = await app.browser.executeAsync(
    (selector: string, count: number, gap: number, done: (r: Result) => void) => {
      const editor = document.querySelector<HTMLElement>(selector)!;
      // The document the view has drawn; it grows by one with every character the editor took.
      // The bare element has no editor: its text is the document.
      const bare = editor.classList.contains("bench-bare");
      const drawnSize = (): number => (bare ? editor.textContent!.length : ((editor as any).pmViewDesc?.node?.content?.size ?? -1));
      if (drawnSize() < 0) return done({ error: "the editor's drawn document is not reachable" });
      const chars = "春天写作青帆文章故事";
      const samples: Keystroke[] = [];
      const afterPaint = (fn: () => void) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = fn;
        channel.port2.postMessage(null);
      };
      // The editor's observer takes the mutation records first thing when it reads a change; an
      // observer made after it is told of the same records right after the editor has finished.
      let pageStart = -1;
      let pageEnd = -1;
      let armed = false;
      const takeRecords = MutationObserver.prototype.takeRecords;
      MutationObserver.prototype.takeRecords = function (this: MutationObserver) {
        if (armed && pageStart < 0) pageStart = performance.now();
        return takeRecords.call(this);
      };
      const after = new MutationObserver(() => {
        if (armed && pageStart >= 0 && pageEnd < 0) pageEnd = performance.now();
      });
      after.observe(editor, { subtree: true, childList: true, characterData: true });
      const finish = (result: Result) => {
        MutationObserver.prototype.takeRecords = takeRecords;
        after.disconnect();
        done(result);
      };
      const type = () => {
        const expected = drawnSize() + 1;
        pageStart = pageEnd = -1;
        armed = !bare;
        const start = performance.now();
        if (!document.execCommand("insertText", false, chars[samples.length % chars.length])) {
          return finish({ error: "the editor did not accept typed text" });
        }
        // The editor reads the change in the mutation observer's microtask, queued before this one.
        let editorMs = -1;
        queueMicrotask(() => {
          if (drawnSize() >= expected) editorMs = performance.now() - start;
        });
        const settled = () => {
          if (drawnSize() < expected) {
            if (performance.now() - start > 20000) return finish({ error: "a typed character never reached the editor" });
            return requestAnimationFrame(() => afterPaint(settled));
          }
          armed = false;
          const total = performance.now() - start;
          const page = bare ? -1 : pageEnd - pageStart;
          if (!bare && (pageStart < 0 || pageEnd < 0)) return finish({ error: "the editor's reading of the change was not seen" });
          samples.push({ total, editor: editorMs < 0 ? total : editorMs, page });
          if (samples.length === count) finish({ samples, dirty: document.querySelector(".breadcrumb .dirty-dot") !== null });
          else setTimeout(() => requestAnimationFrame(type), gap);
        };
        afterPaint(settled);
      };
      requestAnimationFrame(type);
    },
    selector,
    count,
    KEY_GAP_MS,
  );
  if ("error" in result) throw new Error(result.error);
  return result;
}

function quantile(values: number[], q: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)]!;
}
const median = (values: number[]) => quantile(values, 0.5);
const ms = (v: number) => `${v.toFixed(1)} ms`;

let missed = false;

/** One measured figure next to its reference from the same run, its target and whether it was met. */
function row(name: string, value: number, reference: { label: string; value: number }, target: string, met: boolean): void {
  missed ||= !met;
  console.log(
    `${name}: ${ms(value)}; reference (${reference.label}) ${ms(reference.value)}, ratio ${(value / reference.value).toFixed(2)}; ` +
      `target ${target}; ${met ? "met" : "MISSED"}`,
  );
}

const vault = Object.fromEntries([big, small, other].map((doc) => [doc.name, doc.text]));
const app = await launchApp({ vault, prepare });
try {
  await app.browser.setTimeout({ script: 300_000 });
  await app.browser.waitUntil(
    () => app.browser.execute(() => document.querySelector(".editor-panel .ProseMirror h2") !== null),
    { timeout: 20000, timeoutMsg: "the last session's document was not shown" },
  );

  // Each round measures both sides, so that the machine's load falls on the editor and on WebKit alone.
  const opens = { big: [] as number[], bare: [] as number[], small: [] as number[], leave: [] as number[] };
  for (let round = 0; round < OPEN_ROUNDS; round++) {
    opens.big.push(await timeOpen(app, big));
    opens.bare.push(await timeBareOpen(app, big));
    await dropBare(app);
    opens.leave.push(await timeOpen(app, other));
    opens.small.push(await timeOpen(app, small));
  }
  const typedSmall = await timeTyping(app, "editor");
  if (!typedSmall.dirty) throw notDirty();
  const keysSmall = typedSmall.samples;
  await timeOpen(app, big);
  const keysBig: Keystroke[] = [];
  const keysBare: Keystroke[] = [];
  let dirty = false;
  for (let round = 0; keysBig.length < KEYSTROKES; round++) {
    const sides: Target[] = round % 2 ? ["bare", "editor"] : ["editor", "bare"];
    for (const side of sides) {
      const typed = await timeTyping(app, side, KEY_BATCH);
      (side === "editor" ? keysBig : keysBare).push(...typed.samples);
      if (side === "editor") dirty ||= typed.dirty;
    }
  }
  if (!dirty) throw notDirty();

  const kb = (doc: Doc) => `${(Buffer.byteLength(doc.text) / 1024).toFixed(0)} KB`;
  const runs = (values: number[]) => values.map((v) => v.toFixed(0)).join(", ");
  const totals = (keys: Keystroke[]) => keys.map((k) => k.total);
  const pages = (keys: Keystroke[]) => keys.map((k) => k.page);
  const figures = (keys: Keystroke[]) => {
    const total = totals(keys);
    const page = keys[0]!.page < 0 ? "" : `, page work median ${ms(median(pages(keys)))} p95 ${ms(quantile(pages(keys), 0.95))}`;
    return `median ${ms(median(total))} p95 ${ms(quantile(total, 0.95))} max ${ms(Math.max(...total))}, editor median ${ms(median(keys.map((k) => k.editor)))}${page}`;
  };
  const bareOpen = { label: `WebKit alone showing the same ${kb(big)} as HTML`, value: median(opens.bare) };
  const bareKey = { label: "WebKit alone, bare contenteditable with the same document", value: median(totals(keysBare)) };

  console.log(`documents: ${kb(big)} generated, ${kb(small)} of the same kind; every plugin and the typing rules on`);
  const openBig = median(opens.big);
  const openName = `open ${kb(big)}, click to painted (median of ${OPEN_ROUNDS})`;
  row(openName, openBig, bareOpen, `ratio <= ${OPEN_RATIO_TARGET}`, openBig / bareOpen.value <= OPEN_RATIO_TARGET);
  row(openName, openBig, bareOpen, `< ${OPEN_TARGET_MS} ms`, openBig < OPEN_TARGET_MS);
  console.log(`  runs ${kb(big)}: ${runs(opens.big)} ms; WebKit alone: ${runs(opens.bare)} ms; ${kb(small)}: ${runs(opens.small)} ms`);
  console.log(`  from the ${kb(big)} document to a small one: median ${ms(median(opens.leave))} (runs ${runs(opens.leave)} ms)`);

  const keyBig = median(totals(keysBig));
  const keyName = `keystroke to painted frame, ${kb(big)} (median of ${keysBig.length}, one every ${KEY_GAP_MS} ms, sides alternating by ${KEY_BATCH})`;
  row(keyName, keyBig, bareKey, `ratio <= ${KEY_RATIO_TARGET}`, keyBig / bareKey.value <= KEY_RATIO_TARGET);
  row(keyName, keyBig, bareKey, `< ${KEY_TARGET_MS} ms`, keyBig < KEY_TARGET_MS);
  console.log(`  ${kb(big)}: ${figures(keysBig)}`);
  console.log(`  ${kb(small)}: ${figures(keysSmall)}`);
  console.log(`  WebKit alone: ${figures(keysBare)}`);

  // The page's own work should not grow with the document: the small one is its reference.
  const pageBig = median(pages(keysBig));
  row(
    `page work per keystroke (reading the change, state apply with every plugin, view update), ${kb(big)}`,
    pageBig,
    { label: `the same on the ${kb(small)} document`, value: median(pages(keysSmall)) },
    `median <= ${PAGE_WORK_TARGET_MS} ms`,
    pageBig <= PAGE_WORK_TARGET_MS,
  );
} finally {
  await app.close();
}
if (missed) process.exitCode = 1;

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
// same way. It is the floor any editor on this engine and machine starts from.
import { join } from "node:path";
import { launchApp, withSession, type App, type AppDirs } from "../e2e/lib/app.ts";
import { generateDocument } from "./markdown-corpus.mjs";

const OPEN_TARGET_MS = 1000;
const KEY_TARGET_MS = 16;
const PAGE_WORK_TARGET_MS = 2;
const KEY_RATIO_TARGET = 1.1;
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
 * Puts the editor's drawn document, as HTML, into a bare contenteditable element in the editor's
 * place (made on the first call, the editor hidden); milliseconds until its last heading is painted.
 */
async function timeBareOpen(app: App, doc: Doc): Promise<number> {
  return app.browser.executeAsync(
    (editorSelector: string, lastHeading: string, done: (ms: number) => void) => {
      const afterPaint = (fn: () => void) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = fn;
        channel.port2.postMessage(null);
      };
      const editor = document.querySelector<HTMLElement>(editorSelector)!;
      let bare = document.querySelector<HTMLElement>(".bench-bare");
      if (!bare) {
        (window as any).benchHtml = editor.innerHTML;
        bare = document.createElement("div");
        bare.className = `${editor.className.replace("ProseMirror-focused", "")} bench-bare`;
        bare.contentEditable = "true";
        editor.after(bare);
        editor.style.display = "none";
      }
      const html: string = (window as any).benchHtml;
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
    EDITOR_SELECTOR,
    doc.lastHeading,
  );
}

/**
 * Types KEYSTROKES characters at the end of a paragraph in the middle of the open document, one every
 * KEY_GAP_MS; for each, milliseconds until the painted frame shows the editor's updated document.
 */
interface Keystroke {
  total: number;
  editor: number;
  /** The page's own work on the change; -1 for the bare element, which has none. */
  page: number;
}

async function timeTyping(app: App, target: Target = "editor"): Promise<Keystroke[]> {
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
  // The editor takes over the selection; whatever the last open left to do settles.
  await new Promise((r) => setTimeout(r, 2000));

  const samples: Keystroke[] = [];
  let dirty = false;
  while (samples.length < KEYSTROKES) {
    const batch = await typeBatch(app, selector, Math.min(KEY_BATCH, KEYSTROKES - samples.length));
    samples.push(...batch.samples);
    dirty ||= batch.dirty;
  }
  if (target === "editor" && !dirty) throw new Error("typing did not mark the document dirty");
  return samples;
}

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
const verdict = (met: boolean) => (met ? "met" : "MISSED");

const vault = Object.fromEntries([big, small, other].map((doc) => [doc.name, doc.text]));
const app = await launchApp({ vault, prepare });
try {
  await app.browser.setTimeout({ script: 300_000 });
  await app.browser.waitUntil(
    () => app.browser.execute(() => document.querySelector(".editor-panel .ProseMirror h2") !== null),
    { timeout: 20000, timeoutMsg: "the last session's document was not shown" },
  );

  const opens = { big: [] as number[], small: [] as number[], leave: [] as number[] };
  for (let round = 0; round < OPEN_ROUNDS; round++) {
    opens.big.push(await timeOpen(app, big));
    opens.leave.push(await timeOpen(app, other));
    opens.small.push(await timeOpen(app, small));
  }
  const keysSmall = await timeTyping(app);
  await timeOpen(app, big);
  const keysBig = await timeTyping(app);
  const bareOpens: number[] = [];
  for (let round = 0; round < OPEN_ROUNDS; round++) bareOpens.push(await timeBareOpen(app, big));
  const keysBare = await timeTyping(app, "bare");

  const kb = (doc: Doc) => `${(Buffer.byteLength(doc.text) / 1024).toFixed(0)} KB`;
  const runs = (values: number[]) => values.map((v) => v.toFixed(0)).join(", ");
  console.log(`documents: ${kb(big)} generated, ${kb(small)} reference of the same kind`);
  const openBig = median(opens.big);
  console.log(
    `open, click to painted (median of ${OPEN_ROUNDS}): ${kb(big)} ${ms(openBig)}, ${kb(small)} ${ms(median(opens.small))}` +
      `  (target < ${OPEN_TARGET_MS} ms) ${verdict(openBig < OPEN_TARGET_MS)}`,
  );
  console.log(`  runs ${kb(big)}: ${runs(opens.big)} ms; ${kb(small)}: ${runs(opens.small)} ms`);
  console.log(`  WebKit alone showing the same ${kb(big)} as HTML: median ${ms(median(bareOpens))} (runs ${runs(bareOpens)} ms)`);
  console.log(`  from the ${kb(big)} document to a small one: median ${ms(median(opens.leave))} (runs ${runs(opens.leave)} ms)`);
  const figures = (keys: Keystroke[]) => {
    const total = keys.map((k) => k.total);
    const page = keys[0]!.page < 0 ? "" : `, page work median ${ms(median(keys.map((k) => k.page)))}`;
    return `median ${ms(median(total))} p95 ${ms(quantile(total, 0.95))} max ${ms(Math.max(...total))}, editor median ${ms(median(keys.map((k) => k.editor)))}${page}`;
  };
  const keyBig = median(keysBig.map((k) => k.total));
  console.log(
    `keystroke to painted frame (${KEYSTROKES} keys, one every ${KEY_GAP_MS} ms)  (target median < ${KEY_TARGET_MS} ms) ${verdict(keyBig < KEY_TARGET_MS)}`,
  );
  console.log(`  ${kb(big)}: ${figures(keysBig)}`);
  console.log(`  ${kb(small)}: ${figures(keysSmall)}`);
  console.log(`  WebKit alone, bare contenteditable with the same ${kb(big)}: ${figures(keysBare)}`);
  const keyRatio = keyBig / median(keysBare.map((k) => k.total));
  console.log(`  ratio to WebKit alone: open ${(openBig / median(bareOpens)).toFixed(2)}`);
  console.log(
    `keystroke to painted frame, ${kb(big)}, ratio to WebKit alone: ${keyRatio.toFixed(2)}  (target <= ${KEY_RATIO_TARGET}) ${verdict(keyRatio <= KEY_RATIO_TARGET)}`,
  );
  const pageBig = median(keysBig.map((k) => k.page));
  console.log(
    `page work per keystroke (state apply + view update, all plugins), ${kb(big)}: median ${ms(pageBig)}, p95 ${ms(quantile(keysBig.map((k) => k.page), 0.95))}` +
      `; ${kb(small)}: median ${ms(median(keysSmall.map((k) => k.page)))}  (target median <= ${PAGE_WORK_TARGET_MS} ms) ${verdict(pageBig <= PAGE_WORK_TARGET_MS)}`,
  );
} finally {
  await app.close();
}

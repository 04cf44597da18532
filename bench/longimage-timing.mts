// The long image of a 20-screen document from the running application, through the export panel's
// own action, next to headless Chromium drawing the very same page at the same width and scale in
// the same run. Run from e2e/ under a display, by bench-export.sh.
//
//   render  action pressed -> save dialog asked (page built, drawn by html2canvas, PNG encoded).
//           Target: <= 3000 ms.
//   write   save dialog answered -> "已保存" shown (PNG bytes through the host to disk).
//           Target: <= 500 ms.
//   reference  chromium --headless --screenshot of the same page, 800 px wide at scale 2.
//
// A screen is 900 CSS px of the image; a run whose image is shorter than 20 screens fails. The save
// dialog is answered inside the page (no window opens).
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { launchApp, type App } from "../e2e/lib/app.ts";
import { sessionOn } from "../e2e/lib/page.ts";
import { generateDocument } from "./markdown-corpus.mjs";
import { finish, median, ms, runs, verdict } from "./timing-report.mts";

const RUNS = 3;
const RENDER_TARGET_MS = 3000;
const WRITE_TARGET_MS = 500;
const SCREEN_PX = 900;
const SCREENS = 20;
const LAST_SECTION = 7;
const LAST_SECTION_BLOCKS = 2;

/**
 * The generated document cut to just over twenty screens: the generator grows by whole sections of
 * about three screens, so the first six sections, the start of the seventh and the footnotes they cite.
 */
function documentOfTwentyScreens(): string {
  const blocks = generateDocument(13 * 1024).split("\n\n");
  const body = blocks.filter((b: string) => !b.startsWith("<fn-def"));
  const last = body.findIndex((b: string) => b.startsWith(`## 第${LAST_SECTION}节`));
  if (last < 0) throw new Error(`the generated document has no section ${LAST_SECTION}`);
  const kept = body.slice(0, last + 1 + LAST_SECTION_BLOCKS).join("\n\n");
  const cited = blocks.filter((b: string) => {
    const id = /^<fn-def data-id="(\d+)">/.exec(b)?.[1];
    return id !== undefined && kept.includes(`[^${id}]`);
  });
  return [kept, ...cited].join("\n\n");
}

const text = documentOfTwentyScreens();
const lastHeading = [...text.matchAll(/^## (.+)$/gm)].pop()![1]!;

/** Answers the save dialog inside the page, timing the steps, and keeps the page drawn last. */
async function instrument(app: App): Promise<void> {
  const installed = await app.browser.execute(() => {
    const w = window as any;
    const handler = w.webkit.messageHandlers.velmar;
    const send = handler.postMessage.bind(handler);
    w.__bench = { savePath: null, asked: 0, page: "", handler };
    const wrapped = (message: { cmd: string }) => {
      if (message.cmd === "shell:dialog_save") {
        w.__bench.asked = performance.now();
        return Promise.resolve(w.__bench.savePath);
      }
      return send(message);
    };
    handler.postMessage = wrapped;
    const write = Document.prototype.write;
    Document.prototype.write = function (this: Document, ...html: string[]) {
      if (html[0]?.includes('class="quarn-content"')) w.__bench.page = html[0];
      return write.apply(this, html);
    };
    return w.webkit.messageHandlers.velmar.postMessage === wrapped;
  });
  if (!installed) throw new Error("the page's host channel could not be wrapped");
}

/** Presses the action: milliseconds to the save dialog and from it to "已保存", or the failure shown. */
async function timeExport(app: App, savePath: string): Promise<{ render: number; write: number }> {
  const result = await app.browser.executeAsync((path: string, done: (r: { render: number; write: number } | string) => void) => {
    const w = window as any;
    w.__bench.savePath = path;
    const status = document.querySelector(".xp-status")!;
    const start = performance.now();
    const observer = new MutationObserver(() => {
      const now = status.textContent ?? "";
      if (now === "已保存") {
        observer.disconnect();
        done({ render: w.__bench.asked - start, write: performance.now() - w.__bench.asked });
      } else if (!now.startsWith("已选") && now !== "生成中…") {
        observer.disconnect();
        done(`the export failed: ${now}`);
      }
    });
    observer.observe(status, { subtree: true, childList: true, characterData: true });
    (document.querySelector(".xp-action") as HTMLButtonElement).click();
  }, savePath);
  if (typeof result === "string") throw new Error(result);
  // The success message clears itself after three seconds; the next run starts without it.
  await app.browser.pause(3300);
  return result;
}

function pngSize(path: string): { width: number; height: number } {
  const bytes = readFileSync(path);
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

function timeChromium(htmlFile: string, height: number, work: string): number {
  const profile = mkdtempSync(join(work, "profile-"));
  const args = [
    "--headless",
    "--disable-gpu",
    "--hide-scrollbars",
    "--force-device-scale-factor=2",
    `--window-size=800,${height}`,
    `--user-data-dir=${profile}`,
    `--screenshot=${join(work, "reference.png")}`,
  ];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const start = performance.now();
  execFileSync("chromium", [...args, pathToFileURL(htmlFile).href], { stdio: "ignore" });
  const ms = performance.now() - start;
  rmSync(profile, { recursive: true, force: true });
  return ms;
}


const work = mkdtempSync(join(tmpdir(), "velmar-longimage-bench-"));
const app = await launchApp({ vault: { "long.md": text }, prepare: sessionOn("long.md") });
let missed = false;
try {
  await app.browser.setTimeout({ script: 300_000 });
  await app.browser.waitUntil(
    () => app.browser.execute((h: string) => [...document.querySelectorAll(".editor-panel .ProseMirror h2")].some((e) => e.textContent?.includes(h)), lastHeading),
    { timeout: 60000, timeoutMsg: "the document was not shown" },
  );
  await instrument(app);
  await (await app.browser.$(".title-btn=导出")).click();
  await app.browser.waitUntil(() => app.browser.execute(() => document.querySelector(".xp-overlay.open .xp-action") !== null), {
    timeout: 60000,
    timeoutMsg: "the export panel did not open",
  });
  await (await app.browser.$('[data-section="mp-long"]')).click();
  await (await app.browser.$('[data-card="long-paper"]')).click();
  // One untimed export first: the lazily loaded code and the fonts are read once.
  await timeExport(app, join(app.dirs.home, "warm.png"));
  const page: string = await app.browser.execute(() => (window as any).__bench.page);
  writeFileSync(join(work, "page.html"), page);
  const { width, height } = pngSize(join(app.dirs.home, "warm.png"));
  if (height / 2 / SCREEN_PX < SCREENS) throw new Error(`the image is ${(height / 2 / SCREEN_PX).toFixed(1)} screens, not ${SCREENS}`);

  const render: number[] = [];
  const write: number[] = [];
  const reference: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    reference.push(timeChromium(join(work, "page.html"), height / 2, work));
    const run = await timeExport(app, join(app.dirs.home, `long-${i}.png`));
    render.push(run.render);
    write.push(run.write);
  }
  const size = readFileSync(join(app.dirs.home, "long-0.png")).length;
  const ratio = median(render) / median(reference);
  missed = median(render) > RENDER_TARGET_MS || median(write) > WRITE_TARGET_MS;
  console.log(`load average: ${readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ")}`);
  console.log(
    `document: ${(Buffer.byteLength(text) / 1024).toFixed(0)} KB generated Markdown; image ${width} x ${height} px ` +
      `(${(height / 2 / SCREEN_PX).toFixed(1)} screens of ${SCREEN_PX} px), PNG ${(size / 1024 / 1024).toFixed(1)} MB`,
  );
  console.log(`reference chromium --headless --screenshot of the same page at scale 2: ${ms(median(reference))} (runs ${runs(reference)})`);
  console.log(`render ${ms(median(render))} (runs ${runs(render)}); ratio to reference ${ratio.toFixed(2)}`);
  console.log(`  target <= ${RENDER_TARGET_MS} ms ${verdict(median(render) <= RENDER_TARGET_MS)}`);
  console.log(`write to disk ${ms(median(write))} (runs ${runs(write)})`);
  console.log(`  target <= ${WRITE_TARGET_MS} ms ${verdict(median(write) <= WRITE_TARGET_MS)}`);
} finally {
  await app.close();
  rmSync(work, { recursive: true, force: true });
}
finish(missed);

// The Word export of the generated 1 MB document from the running application, through the export
// panel's own action, next to a reference measured in the same run. Run from e2e/ by bench-word.sh.
//
//   Word  action pressed -> "已保存" shown (document read from the editor, built and packed in the
//         export worker, written by the host), against markdown-docx (KaTeX formulas, the same docx
//         packer) converting the same Markdown text in node. Targets: at most 5 s, ratio <= 1.5.
//   Responsiveness: the longest gap between timer ticks on the page's thread during the export,
//         against the longest gap while the page idles for a second just before (a loaded machine
//         delays ticks however idle the page is). Target: at most 200 ms more than idle.
//
// The save dialog is answered inside the page (no window opens), so only the program's work is timed.
import { createRequire } from "node:module";
import { statSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { launchApp, repoRoot, type App } from "../e2e/lib/app.ts";
import { sessionOn } from "../e2e/lib/page.ts";
import { generateDocument } from "./markdown-corpus.mjs";

const RUNS = 3;
const SECONDS_TARGET = 5;
const RATIO_TARGET = 1.5;
const STALL_TARGET = 200;

const text: string = generateDocument(1024 * 1024);
const lastHeading = [...text.matchAll(/^## (.+)$/gm)].pop()![1]!;

async function timeMarkdownDocx(): Promise<number> {
  const webRequire = createRequire(join(repoRoot, "web/package.json"));
  const { markdownDocx, Packer } = await import(pathToFileURL(webRequire.resolve("markdown-docx")).href);
  const start = performance.now();
  const bytes: Buffer = await Packer.toBuffer(await markdownDocx(text));
  if (!(bytes.length > 0)) throw new Error("markdown-docx produced nothing");
  return performance.now() - start;
}

/** Save dialogs answer `window.__wordBench.path` without opening a window. */
async function answerDialogsInPage(app: App): Promise<void> {
  await app.browser.execute(() => {
    const w = window as any;
    const handler = w.webkit.messageHandlers.velmar;
    const send = handler.postMessage.bind(handler);
    w.__wordBench = { path: null, handler };
    handler.postMessage = (message: { cmd: string }) =>
      message.cmd === "shell:dialog_save" ? Promise.resolve(w.__wordBench.path) : send(message);
  });
}

interface Run {
  ms: number;
  stall: number;
  idleStall: number;
}

/** One export: milliseconds until the footer reads "已保存", and the longest timer gap meanwhile. */
async function exportOnce(app: App, path: string): Promise<Run> {
  const result = await app.browser.executeAsync((path: string, done: (r: Run | string) => void) => {
    (window as any).__wordBench.path = path;
    const status = document.querySelector(".xp-status")!;
    let last = performance.now();
    let stall = 0;
    let idleStall = 0;
    const ticker = setInterval(() => {
      const now = performance.now();
      stall = Math.max(stall, now - last);
      last = now;
    }, 10);
    let start = 0;
    const finish = (r: Run | string) => {
      clearInterval(ticker);
      observer.disconnect();
      done(r);
    };
    const observer = new MutationObserver(() => {
      const shown = status.textContent ?? "";
      if (shown === "已保存") finish({ ms: performance.now() - start, stall: Math.max(stall, performance.now() - last), idleStall });
      else if (!shown.startsWith("已选")) finish(`the export failed: ${shown}`);
    });
    setTimeout(() => {
      idleStall = stall;
      stall = 0;
      observer.observe(status, { subtree: true, childList: true, characterData: true });
      start = performance.now();
      (document.querySelector(".xp-action") as HTMLButtonElement).click();
    }, 1000);
  }, path);
  if (typeof result === "string") throw new Error(result);
  // The success message clears itself after three seconds.
  await app.browser.pause(3300);
  return result;
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
const list = (values: number[]) => values.map((v) => v.toFixed(0)).join(", ");
const verdict = (met: boolean) => (met ? "met" : "MISSED");

const app = await launchApp({ vault: { "big.md": text }, prepare: sessionOn("big.md") });
let missed = false;
try {
  await app.browser.setTimeout({ script: 300_000 });
  await app.browser.waitUntil(
    () => app.browser.execute((h: string) => [...document.querySelectorAll(".editor-panel .ProseMirror h2")].some((e) => e.textContent?.includes(h)), lastHeading),
    { timeout: 60000, timeoutMsg: "the 1 MB document was not shown" },
  );
  await answerDialogsInPage(app);
  await (await app.browser.$(".title-btn=导出")).click();
  await (await app.browser.$('[data-card="word-standard"]')).click();
  // One untimed export first: the worker's code is read once.
  await exportOnce(app, join(app.dirs.home, "warm.docx"));
  const runs: Run[] = [];
  const reference: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    reference.push(await timeMarkdownDocx());
    runs.push(await exportOnce(app, join(app.dirs.home, `export-${i}.docx`)));
  }
  const ms = runs.map((r) => r.ms);
  const stall = Math.max(...runs.map((r) => r.stall));
  const idleStall = Math.max(...runs.map((r) => r.idleStall));
  const ratio = median(ms) / median(reference);
  const seconds = median(ms) / 1000;
  missed = seconds > SECONDS_TARGET || ratio > RATIO_TARGET || stall - idleStall > STALL_TARGET;
  const kb = (bytes: number) => `${(bytes / 1024).toFixed(0)} KB`;
  console.log(`document: ${kb(Buffer.byteLength(text))} generated Markdown; Word file ${kb(statSync(join(app.dirs.home, "export-0.docx")).size)}`);
  console.log(`load average ${loadavg().map((l) => l.toFixed(1)).join(" ")}`);
  console.log(`Word export ${median(ms).toFixed(0)} ms (runs ${list(ms)}); reference markdown-docx in node ${median(reference).toFixed(0)} ms (runs ${list(reference)})`);
  console.log(`  time ${seconds.toFixed(2)} s (target <= ${SECONDS_TARGET} s) ${verdict(seconds <= SECONDS_TARGET)}`);
  console.log(`  ratio ${ratio.toFixed(2)} (target <= ${RATIO_TARGET}) ${verdict(ratio <= RATIO_TARGET)}`);
  console.log(`  longest gap on the page's thread ${stall.toFixed(0)} ms while exporting, ${idleStall.toFixed(0)} ms idle`);
  console.log(`  excess ${(stall - idleStall).toFixed(0)} ms (target <= ${STALL_TARGET} ms) ${verdict(stall - idleStall <= STALL_TARGET)}`);
} finally {
  await app.close();
}
if (missed) {
  console.log("TARGET MISSED");
  process.exit(1);
}
console.log("targets met");

// Exports of the generated 1 MB document from the running application, through the export panel's
// own action, next to references measured in the same run. Run from e2e/ (its node_modules provide
// tsx and WebdriverIO) under a display, by bench-export.sh.
//
//   HTML  action pressed -> "已保存" shown (document rendered, sanitised, written by the host),
//         against the renderer's markdown-it (with KaTeX) plus DOMPurify on the same Markdown text,
//         bundled from the same sources and run in the same page. Target: ratio <= 1.5.
//   PDF   action pressed -> "已保存" shown (page built, printed by the host), against headless
//         Chromium printing the very HTML the page handed to the host. Target: ratio <= 1.1.
//
// The save dialog is answered inside the page (no window opens), so only the program's work is timed.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { launchApp, repoRoot, type App } from "../e2e/lib/app.ts";
import { sessionOn } from "../e2e/lib/page.ts";
import { generateDocument } from "./markdown-corpus.mjs";
import { finish, median, ms, runs, verdict } from "./timing-report.mts";

const RUNS = 3;
const HTML_TARGET = 1.5;
const PDF_TARGET = 1.1;

const text: string = generateDocument(1024 * 1024);
const lastHeading = [...text.matchAll(/^## (.+)$/gm)].pop()![1]!;

/** The reference functions as one script for the page. */
async function referenceBundle(): Promise<string> {
  const webRequire = createRequire(join(repoRoot, "web/package.json"));
  const { build } = await import(pathToFileURL(webRequire.resolve("vite")).href);
  const result = await build({
    configFile: false,
    root: join(repoRoot, "web"),
    logLevel: "silent",
    build: {
      write: false,
      minify: true,
      lib: { entry: join(repoRoot, "bench/export-reference.ts"), formats: ["iife"], name: "exportReference" },
    },
  });
  return (Array.isArray(result) ? result[0] : result).output[0].code;
}

/** Answers save dialogs inside the page and keeps the HTML handed to the PDF printer. */
async function stubDialogs(app: App): Promise<void> {
  const installed = await app.browser.execute(() => {
    const w = window as any;
    const handler = w.webkit.messageHandlers.velmar;
    const send = handler.postMessage.bind(handler);
    // Held here so the handler object (and the wrapper set on it) is never collected and remade.
    w.__bench = { savePath: null, printed: null, handler };
    const wrapped = (message: { cmd: string; args: Record<string, unknown> }) => {
      if (message.cmd === "shell:dialog_save") return Promise.resolve(w.__bench.savePath);
      if (message.cmd === "print_html_to_pdf") w.__bench.printed = message.args.html;
      return send(message);
    };
    handler.postMessage = wrapped;
    return w.webkit.messageHandlers.velmar.postMessage === wrapped;
  });
  if (!installed) throw new Error("the page's host channel could not be wrapped");
}

/** Presses the panel's action; milliseconds until the footer says the file was saved, or the failure shown. */
async function timeAction(app: App, savePath: string): Promise<number | string> {
  const result = await app.browser.executeAsync((path: string, done: (r: number | string) => void) => {
    const w = window as any;
    w.__bench.savePath = path;
    const status = document.querySelector(".xp-status")!;
    if (status.textContent === "已保存") return done("the previous message is still shown");
    const start = performance.now();
    const observer = new MutationObserver(() => {
      const now = status.textContent ?? "";
      if (now === "已保存") {
        observer.disconnect();
        done(performance.now() - start);
      } else if (!now.startsWith("已选") && now !== "生成中…") {
        observer.disconnect();
        done(`the export failed: ${now}`);
      }
    });
    observer.observe(status, { subtree: true, childList: true, characterData: true });
    const action = document.querySelector(".xp-action") as HTMLButtonElement;
    if (action.disabled) return done("the action is disabled");
    action.click();
  }, savePath);
  // The success message clears itself after three seconds; the next run starts without it.
  if (typeof result === "number") await app.browser.pause(3300);
  return result;
}

async function timeReference(app: App): Promise<number> {
  return app.browser.execute((markdown: string) => {
    const start = performance.now();
    const length = (window as any).__exportReference(markdown);
    if (!(length > 0)) throw new Error("the reference rendered nothing");
    return performance.now() - start;
  }, text);
}

function timeChromium(htmlFile: string, work: string): number {
  const profile = mkdtempSync(join(work, "profile-"));
  const start = performance.now();
  const args = ["--headless", "--disable-gpu", "--no-pdf-header-footer", `--user-data-dir=${profile}`, `--print-to-pdf=${join(work, "reference.pdf")}`];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  execFileSync("chromium", [...args, pathToFileURL(htmlFile).href], { stdio: "ignore" });
  const ms = performance.now() - start;
  rmSync(profile, { recursive: true, force: true });
  return ms;
}

async function succeeded(run: Promise<number | string>): Promise<number> {
  const result = await run;
  if (typeof result === "string") throw new Error(result);
  return result;
}


const bundle = await referenceBundle();
const work = mkdtempSync(join(tmpdir(), "velmar-export-bench-"));
const app = await launchApp({ vault: { "big.md": text }, prepare: sessionOn("big.md") });
let missed = false;
try {
  await app.browser.setTimeout({ script: 300_000 });
  await app.browser.waitUntil(
    () => app.browser.execute((h: string) => [...document.querySelectorAll(".editor-panel .ProseMirror h2")].some((e) => e.textContent?.includes(h)), lastHeading),
    { timeout: 60000, timeoutMsg: "the 1 MB document was not shown" },
  );
  await app.browser.execute(bundle);
  await stubDialogs(app);
  await (await app.browser.$(".title-btn=导出")).click();
  await app.browser.waitUntil(() => app.browser.execute(() => document.querySelector(".xp-overlay.open .xp-action") !== null), {
    timeout: 60000,
    timeoutMsg: "the export panel did not open",
  });

  await (await app.browser.$('[data-section="basic"]')).click();
  await (await app.browser.$('[data-card="html-basic"]')).click();
  // One untimed export and reference first: the lazily loaded code and KaTeX's fonts are read once.
  await succeeded(timeAction(app, join(app.dirs.home, "warm.html")));
  await timeReference(app);
  const html: number[] = [];
  const reference: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    reference.push(await timeReference(app));
    html.push(await succeeded(timeAction(app, join(app.dirs.home, `export-${i}.html`))));
  }
  const htmlSize = statSync(join(app.dirs.home, "export-0.html")).size;

  await (await app.browser.$('[data-section="pdf"]')).click();
  await (await app.browser.$('[data-card="pdf-basic"]')).click();
  const pdf: number[] = [];
  const chromium: number[] = [];
  let pdfFailure = "";
  for (let i = 0; i < RUNS && !pdfFailure; i++) {
    const result = await timeAction(app, join(app.dirs.home, `export-${i}.pdf`));
    if (typeof result === "string") pdfFailure = result;
    else pdf.push(result);
    if (i === 0) {
      const printed: string = await app.browser.execute(() => (window as any).__bench.printed);
      writeFileSync(join(work, "printed.html"), printed);
    }
    chromium.push(timeChromium(join(work, "printed.html"), work));
  }
  const pages = pdfFailure
    ? "?"
    : /^Pages:\s+(\d+)/m.exec(execFileSync("pdfinfo", [join(app.dirs.home, "export-0.pdf")], { encoding: "utf8" }))?.[1];

  const kb = (bytes: number) => `${(bytes / 1024).toFixed(0)} KB`;
  const htmlRatio = median(html) / median(reference);
  const pdfRatio = pdfFailure ? Infinity : median(pdf) / median(chromium);
  missed = htmlRatio > HTML_TARGET || pdfRatio > PDF_TARGET;
  console.log(`document: ${kb(Buffer.byteLength(text))} generated Markdown; HTML file ${kb(htmlSize)}, PDF ${pages} pages`);
  console.log(
    `HTML export ${ms(median(html))} (runs ${runs(html)}); reference markdown-it + DOMPurify in the page ${ms(median(reference))} (runs ${runs(reference)})`,
  );
  console.log(`  ratio ${htmlRatio.toFixed(2)} (target <= ${HTML_TARGET}) ${verdict(htmlRatio <= HTML_TARGET)}`);
  const pdfFigure = pdfFailure ? `failed (${pdfFailure})` : `${ms(median(pdf))} (runs ${runs(pdf)})`;
  console.log(`PDF export ${pdfFigure}; reference chromium --headless --print-to-pdf of the same HTML ${ms(median(chromium))} (runs ${runs(chromium)})`);
  console.log(`  ratio ${pdfRatio.toFixed(2)} (target <= ${PDF_TARGET}) ${verdict(pdfRatio <= PDF_TARGET)}`);
} finally {
  await app.close();
  rmSync(work, { recursive: true, force: true });
}
finish(missed);

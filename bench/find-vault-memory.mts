// Searching the generated 5000-file vault for a common word in the running application's find
// panel. The reference is the answer itself: its size in bytes, measured by the harness in the same
// run. Measured in the page: how long until the summary shows, the longest stretch the page could
// not answer (a timer that should tick every 10 ms), how many groups exist once the results show;
// and the web process's anonymous memory (RssAnon, /proc) before the search and after it settled.
// Targets: memory growth <= 3 x the answer, longest stall <= STALL_TARGET_MS.
// Run from e2e/ under a display, by bench-editor.sh.
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchApp, repoRoot, type AppDirs } from "../e2e/lib/app.ts";

const MEMORY_RATIO_TARGET = 3;
const STALL_TARGET_MS = 200;
const QUERY = "春天";
const bench = join(repoRoot, "bench");
const vault = join(bench, "corpus/vault");

if (!existsSync(join(bench, "corpus/.complete"))) {
  console.log("generating the corpus (5000 files, ~100 MB) ...");
  rmSync(vault, { recursive: true, force: true });
  const made = spawnSync("python3", [join(bench, "make-corpus.py"), vault], { stdio: "inherit" });
  if (made.status !== 0) throw new Error("make-corpus.py failed");
  writeFileSync(join(bench, "corpus/.complete"), "");
}

/** The answer's size in bytes, as the host writes it (the harness's line less its wrapper). */
function answerBytes(): number {
  const home = mkdtempSync(join(tmpdir(), "velmar-bench-"));
  try {
    const request = { id: 1, cmd: "search_vault", args: { vaultRoot: vault, query: QUERY, fuzzy: false, caseSensitive: false, regex: false } };
    const run = spawnSync(join(repoRoot, "build/velmar-harness"), {
      input: JSON.stringify(request) + "\n",
      env: { ...process.env, HOME: home, XDG_DATA_HOME: home },
      maxBuffer: 1 << 30,
    });
    const line = run.stdout;
    const wrapper = Buffer.byteLength('{"id":1,"ok":}\n');
    if (!line.subarray(0, 13).toString().startsWith('{"id":1,"ok":')) throw new Error(`harness: ${line.subarray(0, 200)}`);
    return line.length - wrapper;
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

function withCorpus(dirs: AppDirs) {
  const data = join(dirs.dataHome, "Velmar");
  mkdirSync(data, { recursive: true });
  const first = readdirSync(join(vault, "卷00/part-0")).sort()[0]!;
  const config = {
    vaults: [{ name: "语料", path: vault, lastOpenedAt: 1, lastFile: null }],
    last_session: { vaultPath: vault, filePath: join(vault, "卷00/part-0", first) },
  };
  writeFileSync(join(data, "vaults.json"), JSON.stringify(config));
}

/** The web process of this run: WebKit's helper started with the app's private runtime folder. */
function webProcess(dirs: AppDirs): number {
  const marker = `XDG_RUNTIME_DIR=${dirs.runtimeDir}\0`;
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const comm = readFileSync(`/proc/${entry}/comm`, "latin1").trim();
      if (comm.startsWith("WebKitWebProces") && readFileSync(`/proc/${entry}/environ`, "latin1").includes(marker)) return Number(entry);
    } catch {
      // gone meanwhile, or not ours
    }
  }
  throw new Error("no web process found");
}

/** Anonymous resident memory of a process, in bytes. */
function rssAnon(pid: number): number {
  const status = readFileSync(`/proc/${pid}/status`, "latin1");
  const kb = /RssAnon:\s+(\d+) kB/.exec(status)?.[1];
  if (!kb) throw new Error(`the web process ${pid} has ended: ${/State:.*/.exec(status)?.[0]}`);
  return Number(kb) * 1024;
}

const mb = (bytes: number) => (bytes / 1048576).toFixed(1);
const load = () => readFileSync("/proc/loadavg", "latin1").split(" ").slice(0, 3).join(" ");

const answer = answerBytes();
const app = await launchApp({ prepare: withCorpus });
try {
  await app.browser.waitUntil(() => app.browser.execute(() => Boolean(document.querySelector(".editor-panel .ProseMirror"))), {
    timeout: 60000,
    timeoutMsg: "the corpus did not open",
  });
  await app.browser.keys(["Control", "f"]);
  await app.browser.waitUntil(
    () =>
      app.browser.execute(() => {
        const label = [...document.querySelectorAll(".find-switch")].find((l) => l.textContent === "搜索当前书架");
        const input = label?.querySelector("input");
        if (input && !input.checked) input.click();
        return Boolean(input?.checked);
      }),
    { timeout: 20000, timeoutMsg: "no vault switch in the find panel" },
  );
  await new Promise((r) => setTimeout(r, 3000));
  const web = webProcess(app.dirs);
  const before = rssAnon(web);
  let peak = before;
  let sampleError: unknown = null;
  const sampler = setInterval(() => {
    try {
      peak = Math.max(peak, rssAnon(web));
    } catch (e) {
      sampleError ??= e;
    }
  }, 50);
  const page = await app.browser.executeAsync((query: string, done: (r: { shown: number; stall: number; groups: number; files: number }) => void) => {
    const input = document.querySelector<HTMLInputElement>(".find-input")!;
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    let last = performance.now();
    let stall = 0;
    const tick = setInterval(() => {
      const now = performance.now();
      stall = Math.max(stall, now - last);
      last = now;
    }, 10);
    const start = performance.now();
    setValue.call(input, query);
    input.dispatchEvent(new Event("input", { bubbles: true }));
    const check = () => {
      const summary = document.querySelector(".find-summary")?.textContent ?? "";
      if (!/个文件/.test(summary)) return void setTimeout(check, 20);
      const shown = performance.now() - start;
      // A few more ticks, so a stall right after the summary counts too.
      setTimeout(() => {
        clearInterval(tick);
        done({ shown, stall, groups: document.querySelectorAll(".find-group").length, files: Number(/^(\d+)/.exec(summary)![1]) });
      }, 500);
    };
    check();
  }, QUERY);
  // Scroll through the list as a reader would, so the groups that come into view are drawn.
  const scrolled = await app.browser.executeAsync((done: (groups: number) => void) => {
    const list = document.querySelector(".find-results")!;
    let scroller: HTMLElement | null = list.parentElement;
    while (scroller && scroller.scrollHeight <= scroller.clientHeight) scroller = scroller.parentElement;
    let steps = 0;
    // A frame between steps: the list grows when its end has been seen on screen.
    const step = () => {
      if (!scroller || steps++ >= 40) return done(document.querySelectorAll(".find-group").length);
      scroller.scrollTop = scroller.scrollHeight;
      requestAnimationFrame(() => setTimeout(step, 100));
    };
    step();
  });
  await new Promise((r) => setTimeout(r, 5000));
  clearInterval(sampler);
  if (sampleError) throw sampleError;
  const after = rssAnon(web);
  const ratio = (after - before) / answer;
  const memoryOk = ratio <= MEMORY_RATIO_TARGET;
  const stallOk = page.stall <= STALL_TARGET_MS;
  console.log(
    `vault search "${QUERY}" over 5000 files: answer ${mb(answer)} MB (reference), ${page.files} files; ` +
      `summary after ${page.shown.toFixed(0)} ms; groups drawn ${page.groups}, after scrolling ${scrolled}`,
  );
  console.log(
    `web process RssAnon ${mb(before)} -> ${mb(after)} MB (peak ${mb(peak)} MB): growth ${mb(after - before)} MB = ` +
      `${ratio.toFixed(2)} x answer (target <= ${MEMORY_RATIO_TARGET}) ${memoryOk ? "ok" : "MISSED"}`,
  );
  console.log(`longest stall ${page.stall.toFixed(0)} ms (target <= ${STALL_TARGET_MS}) ${stallOk ? "ok" : "MISSED"}; load ${load()}`);
  console.log(memoryOk && stallOk ? "targets met" : "TARGET MISSED");
  process.exitCode = memoryOk && stallOk ? 0 : 1;
} finally {
  await app.close();
}

// Typing a query into the find panel over the generated 1 MB document in the running application.
// For each keystroke, measured inside the page: "work", from the input event until the page has
// found the matches, drawn the highlights and listed the rows; and "painted", until the frame that
// shows them. The first keystroke of a common word highlights the whole document at once.
// Run from e2e/ under a display, by bench-editor.sh.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { launchApp, type AppDirs } from "../e2e/lib/app.ts";
import { generateDocument } from "./markdown-corpus.mjs";

const KEY_WORK_TARGET_MS = 50;
const HIGHLIGHT_TARGET_MS = 100;
const ROUNDS = 5;

const text: string = generateDocument(1024 * 1024);
const lastHeading = [...text.matchAll(/^## (.+)$/gm)].at(-1)![1]!;

/** The most frequent Chinese character and the character that most often follows it. */
function commonWord(): string {
  const counts = new Map<string, number>();
  for (const m of text.matchAll(/[\u4e00-\u9fff]{2}/g)) counts.set(m[0], (counts.get(m[0]) ?? 0) + 1);
  return [...counts].sort((a, b) => b[1] - a[1])[0]![0];
}

function withSession(dirs: AppDirs) {
  const data = join(dirs.dataHome, "Velmar");
  mkdirSync(data, { recursive: true });
  const vault = { name: "书架", path: dirs.vault, lastOpenedAt: 1, lastFile: null };
  const session = { vaultPath: dirs.vault, filePath: join(dirs.vault, "big.md") };
  writeFileSync(join(data, "vaults.json"), JSON.stringify({ vaults: [vault], last_session: session }));
}

const app = await launchApp({ vault: { "big.md": text }, prepare: withSession });
try {
  await app.browser.waitUntil(
    () =>
      app.browser.execute(
        (h: string) => [...document.querySelectorAll(".editor-panel .ProseMirror h2")].at(-1)?.textContent?.includes(h) ?? false,
        lastHeading,
      ),
    { timeout: 240000, timeoutMsg: "the 1 MB document did not open" },
  );
  // A loaded machine may take long for the first keystroke's frame.
  await app.browser.setTimeout({ script: 180000 });
  await app.browser.keys(["Control", "f"]);
  await new Promise((r) => setTimeout(r, 1000));
  const word = commonWord();
  const samples: { query: string; work: number; painted: number; matches: number; marks: number }[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    for (const query of ["", word.slice(0, 1), word]) {
      const sample = await app.browser.executeAsync(
        (query: string, done: (s: { work: number; painted: number; matches: number; marks: number }) => void) => {
          const input = document.querySelector<HTMLInputElement>(".find-input")!;
          const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
          requestAnimationFrame(() => {
            const start = performance.now();
            setValue.call(input, query);
            input.dispatchEvent(new Event("input", { bubbles: true }));
            const work = performance.now() - start;
            const channel = new MessageChannel();
            requestAnimationFrame(() => {
              channel.port1.onmessage = () =>
                done({
                  work,
                  painted: performance.now() - start,
                  matches: Number(/^(\d+)/.exec(document.querySelector(".find-summary")?.textContent ?? "")?.[1] ?? 0),
                  marks: document.querySelectorAll(".ProseMirror .search-match").length,
                });
              channel.port2.postMessage(null);
            });
          });
        },
        query,
      );
      if (query) samples.push({ query, ...sample });
      await new Promise((r) => setTimeout(r, 300));
    }
  }
  const median = (xs: number[]) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;
  let ok = true;
  for (const [i, query] of [word.slice(0, 1), word].entries()) {
    const of = samples.filter((s) => s.query === query);
    const work = median(of.map((s) => s.work));
    const painted = median(of.map((s) => s.painted));
    console.log(
      `keystroke ${i + 1} "${query}": ${of[0]!.matches} matches, ${of[0]!.marks} highlights drawn; ` +
        `page work ${work.toFixed(1)} ms (target <= ${KEY_WORK_TARGET_MS}), painted ${painted.toFixed(1)} ms (highlighting target <= ${HIGHLIGHT_TARGET_MS})`,
    );
    ok &&= work <= KEY_WORK_TARGET_MS && painted <= HIGHLIGHT_TARGET_MS;
  }
  console.log(ok ? "targets met" : "TARGET MISSED");
  process.exitCode = ok ? 0 : 1;
} finally {
  await app.close();
}

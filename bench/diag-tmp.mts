import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { launchApp, type AppDirs } from "../e2e/lib/app.ts";
import { generateDocument } from "./markdown-corpus.mjs";
const bigText = generateDocument(1024 * 1024);
function withSession(dirs: AppDirs) {
  const data = join(dirs.dataHome, "Velmar");
  mkdirSync(data, { recursive: true });
  writeFileSync(join(data, "vaults.json"), JSON.stringify({ vaults: [{ name: "书架", path: dirs.vault, lastOpenedAt: 1, lastFile: null }], last_session: { vaultPath: dirs.vault, filePath: join(dirs.vault, "big.md") } }));
}
const app = await launchApp({ vault: { "big.md": bigText }, prepare: withSession });
try {
  await app.browser.setTimeout({ script: 300_000 });
  await app.browser.waitUntil(() => app.browser.execute(() => document.querySelectorAll(".editor-panel .ProseMirror h2").length > 100), { timeout: 60000 });
  await app.browser.execute(() => {
    const editor = document.querySelector<HTMLElement>(".editor-panel .ProseMirror")!;
    const paragraphs = Array.from(editor.querySelectorAll(":scope > p"));
    for (let i = Math.floor(paragraphs.length / 2); i < paragraphs.length; i++) {
      const last = paragraphs[i]!.lastChild;
      if (last?.nodeType !== Node.TEXT_NODE) continue;
      paragraphs[i]!.scrollIntoView({ block: "center" });
      editor.focus();
      getSelection()!.collapse(last, last.textContent!.length);
      return;
    }
  });
  await app.browser.execute((css: string) => { const st = document.createElement("style"); st.textContent = css; document.head.append(st); }, process.env.DIAG_CSS ?? "");
  await new Promise((r) => setTimeout(r, 2000));
  console.log("TYPING"); const res = await app.browser.executeAsync((keys: number, done: (r: any) => void) => {
    const editor = document.querySelector<HTMLElement>(".editor-panel .ProseMirror")!;
    const desc = (editor as any).pmViewDesc;
    const timers: Record<string, number[]> = {};
    const wrap = (obj: any, name: string, label: string) => {
      const orig = obj[name];
      obj[name] = function (...a: any[]) { const s = performance.now(); const r = orig.apply(this, a); (timers[label] ??= []).push(performance.now() - s); return r; };
    };
    wrap(desc, "updateChildren", "pm.updateChildren");
    wrap(desc, "update", "pm.docUpdate");
    wrap(Element.prototype, "getBoundingClientRect", "gbcr");
    wrap(Range.prototype, "getClientRects", "range.rects");
    wrap(Range.prototype, "getBoundingClientRect", "range.gbcr");
    wrap(Selection.prototype, "collapse", "sel.collapse");
    wrap(Selection.prototype, "addRange", "sel.addRange");
    wrap(Selection.prototype, "setBaseAndExtent", "sel.setBaseAndExtent");
    wrap(Selection.prototype, "removeAllRanges", "sel.removeAll");
    const rows: any[] = [];
    let n = 0;
    const step = () => {
      for (const k in timers) timers[k] = [];
      const t0 = performance.now();
      if (n % 2) document.execCommand("insertText", false, "春");
      else if (true) { const v = (window as any).__pmView; v.dispatch(v.state.tr.insertText("春").scrollIntoView()); }
      else { const sel = getSelection()!; const node = sel.focusNode as Text; node.insertData(sel.focusOffset, "春"); sel.collapse(node, sel.focusOffset + 1); }
      const t1 = performance.now();
      queueMicrotask(() => {
        const t2 = performance.now();
        const h = document.body.offsetHeight;
        const t3 = performance.now();
        requestAnimationFrame(() => {
          const ch = new MessageChannel();
          ch.port1.onmessage = () => {
            const t4 = performance.now();
            const sums: Record<string, string> = {};
            for (const k in timers) sums[k] = timers[k]!.map(v=>v.toFixed(1)).join("+");
            rows.push({ kind: n % 2 ? 'exec' : 'pm', exec: +(t1 - t0).toFixed(1), micro: +(t2 - t1).toFixed(1), layout: +(t3 - t2).toFixed(1), paint: +(t4 - t3).toFixed(1), ...sums });
            if (++n < keys) setTimeout(step, 150); else done(rows);
          };
          ch.port2.postMessage(null);
        });
      });
    };
    step();
  }, Number(process.env.DIAG_KEYS) || 24);
  for (const r of res) console.log(JSON.stringify(r));
} finally {
  await app.close();
}

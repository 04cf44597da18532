// Times the page's Markdown reader and writer, built as the application ships them (a minified ES
// module bundle made by Vite), next to markdown-it's own parse of the same text from the same
// bundle, on large documents: a generated 1 MB mostly Chinese document, and the READMEs and change
// logs that come with the page's npm packages, joined into one real-world document.
//
// Writer figures: "full" writes a document none of whose blocks keeps its source (a new document,
// or every block edited: the canonical writer over everything); "one edit" writes the document as
// read after one character was typed into a paragraph in its middle (the usual autosave).
// Run from web/ by bench-markdown.sh; prints one line per figure and a JSON summary line.
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, relative } from "node:path";
import { pathToFileURL } from "node:url";
import { generateDocument } from "./markdown-corpus.mjs";

const webDir = process.cwd();
const { build } = await import(pathToFileURL(join(webDir, "node_modules/vite/dist/node/index.js")).href);

const ENTRY = "virtual:markdown-bench";
const entrySource = `
export { parseMarkdown } from ${JSON.stringify(join(webDir, "editor/parse.ts"))};
export { serializeMarkdown } from ${JSON.stringify(join(webDir, "editor/serialize.ts"))};
export { Node } from "prosemirror-model";
export { EditorState } from "prosemirror-state";
export { default as MarkdownIt } from "markdown-it";
`;

async function bundle() {
  const outDir = mkdtempSync(join(tmpdir(), "markdown-bench-"));
  await build({
    root: webDir,
    configFile: false,
    logLevel: "error",
    plugins: [
      {
        name: "markdown-bench-entry",
        resolveId: (id) => (id.endsWith(ENTRY) ? `\0${ENTRY}` : null),
        load: (id) => (id === `\0${ENTRY}` ? entrySource : null),
      },
    ],
    build: {
      outDir,
      emptyOutDir: false,
      minify: true,
      lib: { entry: ENTRY, formats: ["es"], fileName: () => "markdown.mjs" },
      rollupOptions: { external: [] },
    },
  });
  return outDir;
}

/** Every README and change log among the page's installed packages, in path order. */
function packageDocs() {
  const found = [];
  const walk = (dir) => {
    for (const name of readdirSync(dir).sort()) {
      const path = join(dir, name);
      const info = statSync(path, { throwIfNoEntry: false });
      if (!info) continue;
      if (info.isDirectory()) walk(path);
      else if (/\.md$/i.test(name) && !/^licen[cs]e/i.test(name)) found.push(path);
    }
  };
  walk(join(webDir, "node_modules"));
  return found.map((path) => `<!-- ${relative(webDir, path)} -->\n\n${readFileSync(path, "utf8")}`).join("\n\n");
}

/**
 * Runs each candidate in blocks of consecutive runs, the blocks of all candidates taking turns,
 * and keeps each one's fastest run. Within a block the collector mostly charges a candidate for
 * its own garbage; taking turns spreads a busy machine's load over all of them.
 */
function fastest(candidates, passes = 6, runsPerBlock = 5) {
  const best = candidates.map(() => Infinity);
  for (let pass = 0; pass < passes; pass++) {
    candidates.forEach((fn, i) => {
      // Each block starts on a collected heap: no candidate pays for another's garbage.
      globalThis.gc?.();
      for (let run = 0; run < runsPerBlock; run++) {
        const start = performance.now();
        fn();
        const elapsed = performance.now() - start;
        // The first pass only warms up.
        if (pass > 0) best[i] = Math.min(best[i], elapsed);
      }
    });
  }
  return best;
}

const outDir = await bundle();
try {
  const { parseMarkdown, serializeMarkdown, Node, EditorState, MarkdownIt } = await import(pathToFileURL(join(outDir, "markdown.mjs")).href);
  const reference = new MarkdownIt("default", { html: true });
  const documents = [
    ["generated", generateDocument(1024 * 1024)],
    ["packages", packageDocs()],
  ];
  const summary = {};
  for (const [name, text] of documents) {
    const doc = parseMarkdown(text);
    if (serializeMarkdown(doc) !== text) throw new Error(`${name}: an unedited document is not written back as it was read`);
    // The same content without any remembered source: every block written in the canonical form.
    const fresh = Node.fromJSON(doc.type.schema, doc.toJSON());
    const written = serializeMarkdown(fresh);
    if (serializeMarkdown(parseMarkdown(written)) !== written) throw new Error(`${name}: the canonical form does not read back to itself`);
    // One character typed at the end of the paragraph nearest the middle.
    let at = -1;
    doc.forEach((child, offset) => {
      if (child.type.name === "paragraph" && child.content.size > 0 && (at < 0 || offset <= doc.content.size / 2)) at = offset + child.nodeSize - 1;
    });
    const state = EditorState.create({ doc });
    const edited = state.apply(state.tr.insertText("字", at)).doc;

    const [tRef, tParse, tFull, tEdit] = fastest([
      () => reference.parse(text, {}),
      () => parseMarkdown(text),
      () => serializeMarkdown(fresh),
      () => serializeMarkdown(edited),
    ]);
    const kb = (Buffer.byteLength(text) / 1024).toFixed(0);
    console.log(`${name}: ${kb} KB, ${doc.childCount} top-level blocks`);
    console.log(`  markdown-it parse            ${tRef.toFixed(1)} ms (reference; fastest of 25 runs each, in alternating blocks)`);
    console.log(`  parseMarkdown                ${tParse.toFixed(1)} ms  ratio ${(tParse / tRef).toFixed(2)}`);
    console.log(`  serializeMarkdown full       ${tFull.toFixed(1)} ms  ratio ${(tFull / tRef).toFixed(2)}`);
    console.log(`  serializeMarkdown one edit   ${tEdit.toFixed(1)} ms  ratio ${(tEdit / tRef).toFixed(2)}`);
    summary[name] = { reference: tRef, parse: tParse / tRef, full: tFull / tRef, edit: tEdit / tRef };
  }
  console.log(`RESULT ${JSON.stringify(summary)}`);
} finally {
  rmSync(outDir, { recursive: true, force: true });
}

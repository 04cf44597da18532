// Times the page's Markdown reader and writer on a generated 1 MB, mostly Chinese document,
// next to markdown-it's own parse of the same text, and reports the ratios.
// Run from web/ (its node_modules provide Vite, which loads the TypeScript sources).
import { createRequire } from "node:module";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { generateDocument } from "./markdown-corpus.mjs";

const webDir = process.cwd();
const require = createRequire(join(webDir, "package.json"));
const load = (name) => import(pathToFileURL(require.resolve(name)).href);

const TARGET_BYTES = 1024 * 1024;
const PARSE_TARGET = 2.5;
const SERIALIZE_TARGET = 1.0;

/**
 * Runs each candidate in blocks of consecutive runs, the blocks of all candidates taking turns,
 * and keeps each one's fastest run. Within a block the collector mostly charges a candidate for
 * its own garbage; taking turns spreads a busy machine's load over all of them.
 */
function fastest(candidates, passes = 6, runsPerBlock = 5) {
  const best = candidates.map(() => Infinity);
  for (let pass = 0; pass < passes; pass++) {
    candidates.forEach((fn, i) => {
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

const { createServer } = await load("vite");
const server = await createServer({
  root: webDir,
  configFile: false,
  logLevel: "error",
  server: { middlewareMode: true, hmr: false, ws: false },
  appType: "custom",
});
try {
  const { parseMarkdown } = await server.ssrLoadModule("/editor/parse.ts");
  const { serializeMarkdown } = await server.ssrLoadModule("/editor/serialize.ts");
  const { default: MarkdownIt } = await load("markdown-it");
  const reference = new MarkdownIt("default", { html: true });

  const text = generateDocument(TARGET_BYTES);
  const doc = parseMarkdown(text);
  const written = serializeMarkdown(doc);
  if (serializeMarkdown(parseMarkdown(written)) !== written) throw new Error("the generated document does not round-trip");

  const [tRef, tParse, tSerialize] = fastest([
    () => reference.parse(text, {}),
    () => parseMarkdown(text),
    () => serializeMarkdown(doc),
  ]);
  const parseRatio = tParse / tRef;
  const serializeRatio = tSerialize / tRef;

  const kb = (Buffer.byteLength(text) / 1024).toFixed(0);
  console.log(`document: ${kb} KB, ${doc.childCount} top-level blocks`);
  console.log(`markdown-it parse   ${tRef.toFixed(1)} ms (reference; fastest of 25 runs each, in alternating blocks)`);
  console.log(`parseMarkdown       ${tParse.toFixed(1)} ms  ratio ${parseRatio.toFixed(2)}  (target <= ${PARSE_TARGET})`);
  console.log(`serializeMarkdown   ${tSerialize.toFixed(1)} ms  ratio ${serializeRatio.toFixed(2)}  (target <= ${SERIALIZE_TARGET})`);
  const met = parseRatio <= PARSE_TARGET && serializeRatio <= SERIALIZE_TARGET;
  console.log(met ? "targets met" : "TARGET MISSED");
  process.exitCode = met ? 0 : 1;
} finally {
  await server.close();
}

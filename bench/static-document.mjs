// The generated 1 MB document for the shell benchmark, as Markdown for the application and as static
// HTML for the reference browser: markdown-it with KaTeX (the libraries the page itself uses), with
// KaTeX's stylesheet and fonts, and the same first-paint report as the trivial reference page.
// usage: node static-document.mjs OUT_DIR  ->  OUT_DIR/big.md, OUT_DIR/big.html
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { generateDocument } from "./markdown-corpus.mjs";

const web = fileURLToPath(new URL("../web/node_modules/", import.meta.url));
const load = async (path) => (await import(pathToFileURL(join(web, path)).href)).default;
const MarkdownIt = await load("markdown-it/index.mjs");
const { katex } = await import(pathToFileURL(join(web, "@mdit/plugin-katex/dist/index.js")).href);

const out = process.argv[2];
const markdown = generateDocument(1024 * 1024);
const body = new MarkdownIt({ html: true, linkify: true }).use(katex).render(markdown);
writeFileSync(join(out, "big.md"), markdown);
writeFileSync(
  join(out, "big.html"),
  `<!doctype html><html lang="zh-CN"><head><meta charset="utf-8"><title>big</title>
<link rel="stylesheet" href="${pathToFileURL(join(web, "katex/dist/katex.min.css")).href}">
<style>body { max-width: 760px; margin: 0 auto; line-height: 1.8; }</style></head>
<body>${body}
<script>
new PerformanceObserver((list, observer) => {
  const paint = list.getEntriesByName("first-contentful-paint")[0];
  if (paint) { observer.disconnect(); console.log("bench rendered " + Math.round(performance.timeOrigin + paint.startTime)); }
}).observe({type: "paint", buffered: true});
</script></body></html>
`,
);

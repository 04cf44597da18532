// Times the page's Markdown reader and writer on a generated 1 MB, mostly Chinese document,
// next to markdown-it's own parse of the same text, and reports the ratios.
// Run from web/ (its node_modules provide Vite, which loads the TypeScript sources).
import { createRequire } from "node:module";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const webDir = process.cwd();
const require = createRequire(join(webDir, "package.json"));
const load = (name) => import(pathToFileURL(require.resolve(name)).href);

const TARGET_BYTES = 1024 * 1024;
const PARSE_TARGET = 2.5;
const SERIALIZE_TARGET = 1.0;

// Deterministic pseudo-random numbers, so every run measures the same document.
let seed = 20241001;
const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
const pick = (list) => list[Math.floor(random() * list.length)];

const HAN = "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指几九区强放决西被干做必战先回则任取据处队南给色光门即保治北造百规热领七海口东导器压志世金增争济阶油思术极交受联什认六共权收证改清己美再采转更单风切打白教速花带安场身车例真务具万每目至达走积示议声报斗完类八离华名确才科张信马节话米整空元况今集温传土许步群广石记需段研界拉林律叫且究观越织装影算低持音众书布复容儿须际商非验连断深难近矿千周委素技备半办青省列习响约支般史感劳便团往酸历市克何除消构府称太准精值号率族维划选标写存候毛亲快效斯院查江型眼王按格养易置派层片始却专状育厂京识适属圆包火住调满县局照参红细引听该铁价严";
const PUNCT = ["，", "，", "，", "。", "；", "、", "：", "！", "？"];

function sentence() {
  let text = "";
  const length = 8 + Math.floor(random() * 30);
  for (let i = 0; i < length; i++) text += pick(HAN);
  const roll = random();
  if (roll < 0.05) text += `**${pick(HAN)}${pick(HAN)}${pick(HAN)}**`;
  else if (roll < 0.08) text += `*${pick(HAN)}${pick(HAN)}*`;
  else if (roll < 0.1) text += ` \`code${Math.floor(random() * 100)}\` `;
  else if (roll < 0.12) text += `[${pick(HAN)}${pick(HAN)}](https://example.com/p/${Math.floor(random() * 1000)})`;
  else if (roll < 0.14) text += ` $x_${Math.floor(random() * 9)}^2 + y$ `;
  else if (roll < 0.16) text += " hello world ";
  return text + pick(PUNCT);
}

function paragraph() {
  let text = "";
  const count = 3 + Math.floor(random() * 6);
  for (let i = 0; i < count; i++) text += sentence();
  return text;
}

function generate() {
  const blocks = [];
  let bytes = 0;
  let footnotes = 0;
  const add = (block) => {
    blocks.push(block);
    bytes += Buffer.byteLength(block) + 2;
  };
  for (let section = 1; bytes < TARGET_BYTES * 0.97; section++) {
    add(`## 第${section}节 ${pick(HAN)}${pick(HAN)}${pick(HAN)}`);
    for (let i = 0; i < 4; i++) {
      let text = paragraph();
      if (random() < 0.3) text += `[^${++footnotes}]`;
      add(text);
    }
    const roll = random();
    if (roll < 0.25) add(Array.from({ length: 4 }, () => `- ${sentence()}`).join("\n"));
    else if (roll < 0.4) add(Array.from({ length: 3 }, (_, i) => `${i + 1}. ${sentence()}`).join("\n"));
    else if (roll < 0.5) add(Array.from({ length: 3 }, (_, i) => `- [${i % 2 ? "x" : " "}] ${sentence()}`).join("\n"));
    else if (roll < 0.65) {
      const rows = Array.from({ length: 4 }, () => `| ${pick(HAN)}${pick(HAN)} | ${Math.floor(random() * 1000)} | ${sentence()} |`);
      add(["| 名称 | 数量 | 说明 |", "|:---|---:|:---:|", ...rows].join("\n"));
    } else if (roll < 0.75) add(`$$\n\\int_0^{${section}} x^2 \\, dx = \\frac{${section}^3}{3}\n$$`);
    else if (roll < 0.85) add(`> ${paragraph()}`);
    else if (roll < 0.9) add("```js\nconst total = items.reduce((a, b) => a + b, 0);\nconsole.log(total);\n```");
  }
  for (let i = 1; i <= footnotes; i++) add(`<fn-def data-id="${i}">\n${sentence()}\n</fn-def>`);
  return blocks.join("\n\n");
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

  const text = generate();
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

// The generated benchmark document: mostly Chinese paragraphs with headings, lists, task lists,
// tables, formulas, quotes, code and footnotes. Shared by the benchmarks of the Markdown conversion
// and of the editor in the running application.

// Deterministic pseudo-random numbers, so every run measures the same document.
const SEED = 20241001;
let seed = SEED;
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

/** About `targetBytes` of Markdown; the same text for the same size on every call. */
export function generateDocument(targetBytes) {
  seed = SEED;
  const blocks = [];
  let bytes = 0;
  let footnotes = 0;
  const add = (block) => {
    blocks.push(block);
    bytes += Buffer.byteLength(block) + 2;
  };
  for (let section = 1; bytes < targetBytes * 0.97; section++) {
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

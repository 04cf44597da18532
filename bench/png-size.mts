// PNG size and time of the long-image encoder on a generated page (anti-aliased "glyphs" in text
// lines on a flat background, a code block, rules, blank rows), against fflate's deflate at level 1
// (the general deflate the page used before) of the same filtered rows, alternated in one process.
// Run from e2e/: node --import tsx ../bench/png-size.mts
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { pathToFileURL } from "node:url";
import { deflateSync } from "node:zlib";
import { encodePng } from "../web/export/images/encodePng.ts";
import { finish, median, ms, runs, verdict } from "./timing-report.mts";

const WIDTH = 1600;
const HEIGHT = 12000;
const RUNS = 5;
const SIZE_TARGET = 1.1;
const TIME_TARGET = 0.25;

/** A repeatable pseudo-random source, so every run draws the same page. */
function random(seed: number): () => number {
  return () => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return seed / 0x80000000;
  };
}

const GLYPH_W = 16;
const GLYPH_H = 22;

/** Coverage (0..255) of a few anti-aliased strokes, as a rasterised glyph has. */
function glyph(next: () => number): Uint8Array {
  const out = new Uint8Array(GLYPH_W * GLYPH_H);
  const strokes = Array.from({ length: 2 + Math.floor(next() * 3) }, () => [next() * 14 + 1, next() * 20 + 1, next() * 14 + 1, next() * 20 + 1]);
  for (let y = 0; y < GLYPH_H; y++)
    for (let x = 0; x < GLYPH_W; x++) {
      let best = 9;
      for (const [x0, y0, x1, y1] of strokes) {
        const dx = x1 - x0;
        const dy = y1 - y0;
        const t = Math.max(0, Math.min(1, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy || 1)));
        best = Math.min(best, Math.hypot(x - x0 - t * dx, y - y0 - t * dy));
      }
      out[y * GLYPH_W + x] = Math.round(255 * Math.max(0, Math.min(1, 1.4 - best)));
    }
  return out;
}

function page(): Uint8ClampedArray {
  const next = random(7);
  const glyphs = Array.from({ length: 90 }, () => glyph(next));
  const rgba = new Uint8ClampedArray(WIDTH * HEIGHT * 4);
  const fill = (x0: number, y0: number, w: number, h: number, [r, g, b]: number[]) => {
    for (let y = y0; y < Math.min(y0 + h, HEIGHT); y++)
      for (let x = x0; x < x0 + w; x++) rgba.set([r, g, b, 255], (y * WIDTH + x) * 4);
  };
  const background = [245, 240, 232];
  fill(0, 0, WIDTH, HEIGHT, background);
  for (let top = 80; top + 40 < HEIGHT; top += 40) {
    const kind = next();
    if (kind < 0.1) continue; // paragraph gap
    if (kind < 0.13) {
      fill(100, top + 20, WIDTH - 200, 2, [200, 195, 190]); // a rule
      continue;
    }
    const code = kind > 0.85;
    const paper = code ? [235, 235, 240] : background;
    if (code) fill(100, top, WIDTH - 200, 40, paper);
    const ink = code ? [40, 60, 120] : next() < 0.1 ? [30, 90, 200] : [30, 30, 30];
    const glyphCount = 40 + Math.floor(next() * 45);
    for (let i = 0; i < glyphCount; i++) {
      const shape = glyphs[Math.floor(next() * glyphs.length)];
      const left = 120 + i * 17;
      for (let y = 0; y < GLYPH_H; y++)
        for (let x = 0; x < GLYPH_W; x++) {
          const c = shape[y * GLYPH_W + x] / 255;
          if (c === 0) continue;
          const at = ((top + 8 + y) * WIDTH + left + x) * 4;
          for (let k = 0; k < 3; k++) rgba[at + k] = Math.round(paper[k] * (1 - c) + ink[k] * c);
        }
    }
  }
  return rgba;
}

function canvas(rgba: Uint8ClampedArray): HTMLCanvasElement {
  const getImageData = (_x: number, y: number, w: number, h: number) => ({ data: rgba.slice(y * w * 4, (y + h) * w * 4) });
  return { width: WIDTH, height: HEIGHT, getContext: () => ({ getImageData }) } as unknown as HTMLCanvasElement;
}

/** The rows as PNG filters them: filter byte 0, then RGB. */
function filteredRows(rgba: Uint8ClampedArray): Uint8Array {
  const raw = new Uint8Array(HEIGHT * (1 + WIDTH * 3));
  for (let y = 0, at = 0; y < HEIGHT; y++) {
    raw[at++] = 0;
    for (let x = 0; x < WIDTH; x++, at += 3) raw.set(rgba.subarray((y * WIDTH + x) * 4, (y * WIDTH + x) * 4 + 3), at);
  }
  return raw;
}

const webRequire = createRequire(new URL("../web/package.json", import.meta.url));
const { zlibSync } = await import(pathToFileURL(webRequire.resolve("fflate")).href);
const rgba = page();
const raw = filteredRows(rgba);
const ours: number[] = [];
const reference: number[] = [];
let size = 0;
let referenceSize = 0;
const timed = async (into: number[], run: () => Promise<number> | number) => {
  const start = performance.now();
  const bytes = await run();
  into.push(performance.now() - start);
  return bytes;
};
for (let run = 0; run < RUNS; run++) {
  const encode = async () => (size = await timed(ours, async () => (await encodePng(canvas(rgba))).size));
  const deflate = async () => (referenceSize = await timed(reference, () => zlibSync(raw, { level: 1 }).length));
  if (run % 2) await deflate(), await encode();
  else await encode(), await deflate();
}

const sizeRatio = size / referenceSize;
const timeRatio = median(ours) / median(reference);
console.log(`load average: ${readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ")}`);
console.log(`generated page ${WIDTH} x ${HEIGHT}; zlib level 1 of the same rows: ${deflateSync(raw, { level: 1 }).length} bytes`);
console.log(`PNG ${size} bytes; reference fflate level 1 ${referenceSize} bytes; ratio ${sizeRatio.toFixed(2)}`);
console.log(`  target <= ${SIZE_TARGET} ${verdict(sizeRatio <= SIZE_TARGET)}`);
console.log(`encoding ${ms(median(ours))} (runs ${runs(ours)}); reference ${ms(median(reference))} (runs ${runs(reference)}); ratio ${timeRatio.toFixed(2)}`);
console.log(`  target <= ${TIME_TARGET} ${verdict(timeRatio <= TIME_TARGET)}`);
finish(sizeRatio > SIZE_TARGET || timeRatio > TIME_TARGET);

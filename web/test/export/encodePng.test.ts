// The PNG encoder of drawn pages: a valid file (checked by zlib, checksums included) whose pixels are
// the canvas's, whatever mix of repeated rows, runs and lone pixels the page has.
import { inflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { encodePng } from "../../export/images/encodePng";

type Pixel = (x: number, y: number) => [number, number, number];

/** A stand-in canvas, fully opaque, whose pixel at (x, y) is `pixel(x, y)`. */
function canvas(width: number, height: number, pixel: Pixel): HTMLCanvasElement {
  const getImageData = (x0: number, y0: number, w: number, h: number) => {
    const data = new Uint8ClampedArray(w * h * 4);
    for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) data.set([...pixel(x0 + x, y0 + y), 255], (y * w + x) * 4);
    return { data };
  };
  return { width, height, getContext: () => ({ getImageData }) } as unknown as HTMLCanvasElement;
}

function chunks(png: Uint8Array): { type: string; data: Uint8Array }[] {
  const view = new DataView(png.buffer, png.byteOffset);
  const out = [];
  for (let at = 8; at < png.length; ) {
    const length = view.getUint32(at);
    out.push({ type: String.fromCharCode(...png.subarray(at + 4, at + 8)), data: png.subarray(at + 8, at + 8 + length) });
    at += 12 + length;
  }
  return out;
}

const gradient: Pixel = (x, y) => [x % 256, y % 256, (x + y) % 256];
// A page: background, a band of "text" rows every 40 rows with lone pixels, runs of ink longer than
// one match, and rows repeating the one above.
const page: Pixel = (x, y) => {
  if (y % 40 >= 12) return [245, 240, 232];
  if (x > 20 && x < 400) return [30, 30, 30];
  return (x * 7 + y) % 5 === 0 ? [(x * 31) % 256, (y * 17) % 256, 128] : [245, 240, 232];
};
const columns: Pixel = (x) => (x % 3 === 0 ? [0, 0, 0] : [255, 255, 255]);
// Every byte value, few repeats: the literal codes of a block use the whole alphabet.
const noise: Pixel = (x, y) => {
  const h = Math.imul(x * 7919 + y * 104729, 0x9e3779b1) >>> 0;
  return [h & 255, (h >>> 8) & 255, (h >>> 16) & 255];
};
// The third row is the first moved right by `shift` pixels; at width 5000 a copy from the first row
// reaches back 2 * 15001 + 3 * shift bytes: 32768, deflate's window, for a shift of 922.
const slid =
  (shift: number): Pixel =>
  (x, y) =>
    y === 2 && x >= shift ? noise(x - shift, 0) : noise(x, y);
const single: Pixel = () => [12, 200, 77];
// Each row is the row above shifted by five pixels: copies from pixel pairs seen up to a window back.
const PALETTE = [[1, 2, 3], [250, 9, 40], [7, 7, 7], [90, 180, 30], [255, 255, 0], [3, 2, 1], [66, 0, 99]];
const shifted: Pixel = (x, y) => PALETTE[(x + 5 * y) % 7] as [number, number, number];

describe("encoding a drawn page as PNG", () => {
  it.each([
    ["gradient", 3, 2, gradient],
    ["gradient over several strips", 7, 600, gradient],
    ["page with text bands", 500, 700, page],
    ["vertical stripes (every row repeats)", 301, 300, columns],
    ["one pixel", 1, 1, gradient],
    ["noise (every literal, several blocks)", 500, 300, noise],
    ["noise in an odd width", 997, 5, noise],
    ["one colour (runs longer than a match)", 1000, 300, single],
    ["one column", 1, 700, gradient],
    ["shifted rows", 301, 40, shifted],
    ["shifted rows, a row of 32767 bytes (the row above at the window's edge)", 10922, 3, shifted],
    ["shifted rows, rows longer than the window", 10923, 3, shifted],
    ["a row copied from two rows up, at the window's edge", 5000, 3, slid(922)],
    ["a row copied from two rows up, just past the window", 5000, 3, slid(923)],
  ] as [string, number, number, Pixel][])("%s, %i x %i, keeps every pixel", async (_, width, height, pixel) => {
    const png = new Uint8Array(await (await encodePng(canvas(width, height, pixel))).arrayBuffer());
    expect([...png.subarray(0, 8)]).toEqual([137, 80, 78, 71, 13, 10, 26, 10]);
    const parts = chunks(png);
    expect(parts[0].type).toBe("IHDR");
    expect(parts.at(-1)!.type).toBe("IEND");
    const header = new DataView(parts[0].data.buffer, parts[0].data.byteOffset);
    expect([header.getUint32(0), header.getUint32(4), parts[0].data[8], parts[0].data[9]]).toEqual([width, height, 8, 2]);
    const stream = Buffer.concat(parts.filter((p) => p.type === "IDAT").map((p) => p.data));
    expect((stream[2] >> 1) & 3).toBe(2); // a block with its own Huffman codes
    const raw = inflateSync(stream);
    expect(raw.length).toBe(height * (1 + width * 3));
    const wrong: string[] = [];
    for (let y = 0; y < height; y++) {
      const row = y * (1 + width * 3);
      if (raw[row] !== 0) wrong.push(`filter of row ${y}`);
      for (let x = 0; x < width && wrong.length < 5; x++) {
        const at = row + 1 + x * 3;
        const want = pixel(x, y);
        if (raw[at] !== want[0] || raw[at + 1] !== want[1] || raw[at + 2] !== want[2]) wrong.push(`(${x}, ${y})`);
      }
    }
    expect(wrong).toEqual([]);
  });
});

// The PNG encoder of drawn pages: a valid file whose pixels are the canvas's, strip boundaries included.
import { describe, expect, it } from "vitest";
import { unzlibSync } from "fflate";
import { encodePng } from "../../export/images/encodePng";

/** A stand-in canvas whose pixel at (x, y) has the colour (x, y, x + y) mod 256, fully opaque. */
function canvas(width: number, height: number): HTMLCanvasElement {
  const getImageData = (x0: number, y0: number, w: number, h: number) => {
    const data = new Uint8ClampedArray(w * h * 4);
    for (let y = 0; y < h; y++)
      for (let x = 0; x < w; x++) data.set([(x0 + x) % 256, (y0 + y) % 256, (x0 + x + y0 + y) % 256, 255], (y * w + x) * 4);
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

describe("encoding a drawn page as PNG", () => {
  it.each([
    [3, 2],
    [7, 600],
  ])("%i x %i keeps every pixel", async (width, height) => {
    const png = new Uint8Array(await (await encodePng(canvas(width, height))).arrayBuffer());
    expect([...png.subarray(0, 8)]).toEqual([137, 80, 78, 71, 13, 10, 26, 10]);
    const parts = chunks(png);
    expect(parts[0].type).toBe("IHDR");
    expect(parts.at(-1)!.type).toBe("IEND");
    const header = new DataView(parts[0].data.buffer, parts[0].data.byteOffset);
    expect([header.getUint32(0), header.getUint32(4), parts[0].data[8], parts[0].data[9]]).toEqual([width, height, 8, 2]);
    const idat = parts.filter((p) => p.type === "IDAT").map((p) => p.data);
    const joined = new Uint8Array(idat.reduce((n, d) => n + d.length, 0));
    idat.reduce((at, d) => (joined.set(d, at), at + d.length), 0);
    const raw = unzlibSync(joined);
    expect(raw.length).toBe(height * (1 + width * 3));
    for (const [x, y] of [[0, 0], [width - 1, height - 1], [1, Math.min(256, height - 1)]]) {
      const at = y * (1 + width * 3) + 1 + x * 3;
      expect([raw[at], raw[at + 1], raw[at + 2]]).toEqual([x % 256, y % 256, (x + y) % 256]);
    }
  });
});

// PNG encoding of a drawn canvas. The web view's own encoder compresses hard and takes seconds on a
// tall image; here rows go unfiltered into fast deflate, strip by strip, letting the page breathe
// between strips.
import { Zlib } from "fflate";

const SIGNATURE = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]);
const STRIP_ROWS = 256;

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes: Uint8Array): number {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type: string, data: Uint8Array): Uint8Array {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

function header(width: number, height: number): Uint8Array {
  const data = new Uint8Array(13);
  const view = new DataView(data.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  data.set([8, 2, 0, 0, 0], 8); // 8 bits per channel, RGB, deflate, no filter method, no interlace
  return chunk("IHDR", data);
}

/** The canvas as an RGB PNG (drawn pages are opaque). */
export async function encodePng(canvas: HTMLCanvasElement): Promise<Blob> {
  const context = canvas.getContext("2d")!;
  const { width, height } = canvas;
  const parts: Uint8Array[] = [SIGNATURE, header(width, height)];
  const deflate = new Zlib({ level: 1 });
  deflate.ondata = (data) => void parts.push(chunk("IDAT", data));
  for (let y = 0; y < height; y += STRIP_ROWS) {
    const rows = Math.min(STRIP_ROWS, height - y);
    const rgba = context.getImageData(0, y, width, rows).data;
    const raw = new Uint8Array(rows * (1 + width * 3));
    for (let r = 0, i = 0, o = 0; r < rows; r++) {
      raw[o++] = 0; // filter type None
      for (let x = 0; x < width; x++, i += 4) {
        raw[o++] = rgba[i];
        raw[o++] = rgba[i + 1];
        raw[o++] = rgba[i + 2];
      }
    }
    deflate.push(raw, y + rows >= height);
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  parts.push(chunk("IEND", new Uint8Array(0)));
  return new Blob(parts as BlobPart[], { type: "image/png" });
}

// PNG encoding of a drawn canvas. A drawn page is mostly runs of one colour and rows that repeat the
// row above; a general-purpose deflate (the web view's encoder or one in script) still works byte by
// byte and takes seconds on a tall page. Here the deflate stream is written from pixel runs: a row
// equal to the one above is one copy of it, a run of pixels equal to the pixels above or to the left
// pixel is a copy, any other pixel goes literally, all with deflate's fixed codes. Rows are read
// strip by strip, and the page gets a turn every few dozen milliseconds.

const SIGNATURE = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]);
const STRIP_ROWS = 256;
const YIELD_AFTER_MS = 40;
const ADLER_MOD = 65521;
const MAX_MATCH = 258;
const MAX_DISTANCE = 32768;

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

/** A Huffman code as written: its bits reversed (deflate sends codes from the top bit), then extra bits. */
interface Code {
  bits: number;
  count: number;
}

function reversed(code: number, length: number): number {
  let out = 0;
  for (let i = 0; i < length; i++) out |= ((code >> i) & 1) << (length - 1 - i);
  return out;
}

/** Deflate's fixed literal/length code of a symbol. */
function fixedCode(symbol: number): Code {
  if (symbol < 144) return { bits: reversed(0x30 + symbol, 8), count: 8 };
  if (symbol < 256) return { bits: reversed(0x190 + symbol - 144, 9), count: 9 };
  if (symbol < 280) return { bits: reversed(symbol - 256, 7), count: 7 };
  return { bits: reversed(0xc0 + symbol - 280, 8), count: 8 };
}

const LITERALS: Code[] = Array.from({ length: 256 }, (_, v) => fixedCode(v));
const END_OF_BLOCK = fixedCode(256);
const LENGTH_BASES = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258];
const LENGTH_EXTRA = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0];
const DISTANCE_BASES = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577];

/** Symbol, code and extra bits of a match length or distance, as one write. */
function withExtra(value: number, bases: number[], extraOf: (index: number) => number, code: (index: number) => Code): Code {
  let index = bases.length - 1;
  while (bases[index] > value) index--;
  const { bits, count } = code(index);
  return { bits: bits | ((value - bases[index]) << count), count: count + extraOf(index) };
}

const LENGTHS: Code[] = Array.from({ length: MAX_MATCH + 1 }, (_, length) =>
  length < 3 ? { bits: 0, count: 0 } : withExtra(length, LENGTH_BASES, (i) => LENGTH_EXTRA[i], (i) => fixedCode(257 + i)),
);
const distanceCode = (distance: number): Code =>
  withExtra(distance, DISTANCE_BASES, (i) => Math.max(0, (i >> 1) - 1), (i) => ({ bits: reversed(i, 5), count: 5 }));

/** Bits packed from the lowest up, as deflate stores them; whole bytes are taken out strip by strip. */
class BitWriter {
  private bytes = new Uint8Array(1 << 20);
  private length = 0;
  private pending = 0;
  private pendingCount = 0;

  write(bits: number, count: number): void {
    this.pending |= bits << this.pendingCount;
    this.pendingCount += count;
    while (this.pendingCount >= 8) {
      if (this.length === this.bytes.length) {
        const grown = new Uint8Array(this.bytes.length * 2);
        grown.set(this.bytes);
        this.bytes = grown;
      }
      this.bytes[this.length++] = this.pending & 255;
      this.pending >>>= 8;
      this.pendingCount -= 8;
    }
  }

  code(code: Code): void {
    this.write(code.bits, code.count);
  }

  /** Pads the last byte with zero bits. */
  align(): void {
    if (this.pendingCount > 0) this.write(0, 8 - this.pendingCount);
  }

  take(): Uint8Array {
    const out = this.bytes.slice(0, this.length);
    this.length = 0;
    return out;
  }
}

/** Writes the pixel rows of an RGB image as one fixed-code deflate block, keeping its Adler-32. */
class RowDeflater {
  readonly out = new BitWriter();
  private readonly rowBytes: number;
  private readonly above: Code;
  // Copies from the row above reach back one row: only rows of up to deflate's window.
  private readonly aboveReachable: boolean;
  private readonly left = distanceCode(3);
  private previous: Int32Array;
  private hasPrevious = false;
  // Adler-32 of everything written, and the sums of the last row (a repeated row adds the same sums;
  // another row, its changes against the row above, which starts as zeros).
  private a = 1;
  private b = 0;
  private rowSum = 0;
  private rowWeighted = 0;
  private sumChange = 0;
  private weightedChange = 0;

  constructor(private readonly width: number) {
    this.rowBytes = 1 + width * 3;
    this.above = distanceCode(this.rowBytes);
    this.aboveReachable = this.rowBytes <= MAX_DISTANCE;
    this.previous = new Int32Array(width);
    this.out.write(0x78, 8);
    this.out.write(0x01, 8);
    this.out.write(1, 1); // the last block
    this.out.write(1, 2); // fixed codes
  }

  private match(length: number, distance: Code): void {
    while (length > 0) {
      let part = Math.min(length, MAX_MATCH);
      if (length - part > 0 && length - part < 3) part = length - 3;
      this.out.code(LENGTHS[part]);
      this.out.code(distance);
      length -= part;
    }
  }

  /** One row of pixels, each 0xAABBGGRR as read from RGBA bytes (signed: the values stay small integers). */
  row(pixels: Int32Array): void {
    const { width, previous } = this;
    let repeated = this.hasPrevious && this.aboveReachable;
    for (let x = 0; repeated && x < width; x++) repeated = pixels[x] === previous[x];
    if (repeated) this.match(this.rowBytes, this.above);
    else this.literalRow(pixels);
    this.b = (this.b + this.rowBytes * this.a + this.rowWeighted) % ADLER_MOD;
    this.a = (this.a + this.rowSum) % ADLER_MOD;
    previous.set(pixels);
    this.hasPrevious = true;
  }

  private literalRow(pixels: Int32Array): void {
    const { width, previous, out } = this;
    const useAbove = this.hasPrevious && this.aboveReachable;
    out.code(LITERALS[0]); // filter: none
    this.sumChange = 0;
    this.weightedChange = 0;
    for (let x = 0; x < width; ) {
      const v = pixels[x];
      let run = 0;
      let distance = this.above;
      if (useAbove && v === previous[x]) {
        run = 1;
        while (x + run < width && pixels[x + run] === previous[x + run]) run++;
      }
      if (x > 0 && v === pixels[x - 1]) {
        let same = 1;
        while (x + same < width && pixels[x + same] === v) same++;
        if (same > run) {
          run = same;
          distance = this.left;
        }
      }
      if (run > 0) {
        this.match(run * 3, distance);
        if (distance === this.left) for (let i = x; i < x + run; i++) if (previous[i] !== v) this.change(i, v, previous[i]);
        x += run;
      } else {
        out.code(LITERALS[v & 255]);
        out.code(LITERALS[(v >>> 8) & 255]);
        out.code(LITERALS[(v >>> 16) & 255]);
        this.change(x, v, previous[x]);
        x++;
      }
    }
    this.rowSum = (((this.rowSum + this.sumChange) % ADLER_MOD) + ADLER_MOD) % ADLER_MOD;
    this.rowWeighted = (((this.rowWeighted + this.weightedChange) % ADLER_MOD) + ADLER_MOD) % ADLER_MOD;
  }

  /** Adler's row sums move by the change of pixel x from the one above; byte i of a row weighs rowBytes - i. */
  private change(x: number, now: number, before: number): void {
    const g = ((now >>> 8) & 255) - ((before >>> 8) & 255);
    const b = ((now >>> 16) & 255) - ((before >>> 16) & 255);
    const all = (now & 255) - (before & 255) + g + b;
    this.sumChange += all;
    this.weightedChange += (this.rowBytes - 1 - 3 * x) * all - g - 2 * b;
  }

  finish(): void {
    this.out.code(END_OF_BLOCK);
    this.out.align();
    const adler = ((this.b << 16) | this.a) >>> 0;
    for (const shift of [24, 16, 8, 0]) this.out.write((adler >>> shift) & 255, 8);
  }
}

/** The canvas as an RGB PNG (drawn pages are opaque). */
export async function encodePng(canvas: HTMLCanvasElement): Promise<Blob> {
  const context = canvas.getContext("2d")!;
  const { width, height } = canvas;
  const parts: Uint8Array[] = [SIGNATURE, header(width, height)];
  const deflater = new RowDeflater(width);
  let turn = performance.now();
  for (let y = 0; y < height; y += STRIP_ROWS) {
    const rows = Math.min(STRIP_ROWS, height - y);
    const rgba = context.getImageData(0, y, width, rows).data;
    const pixels = new Int32Array(rgba.buffer, rgba.byteOffset, width * rows);
    for (let r = 0; r < rows; r++) deflater.row(pixels.subarray(r * width, (r + 1) * width));
    if (y + rows >= height) deflater.finish();
    parts.push(chunk("IDAT", deflater.out.take()));
    if (performance.now() - turn > YIELD_AFTER_MS) {
      await new Promise((resolve) => setTimeout(resolve, 0));
      turn = performance.now();
    }
  }
  parts.push(chunk("IEND", new Uint8Array(0)));
  return new Blob(parts as BlobPart[], { type: "image/png" });
}

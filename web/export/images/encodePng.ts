// PNG encoding of a drawn canvas. A drawn page is mostly runs of one colour and rows that repeat the
// row above; a general-purpose deflate (the web view's encoder or one in script) still works byte by
// byte and takes seconds on a tall page. Here the deflate stream is written from pixel runs: a row
// equal to the one above is one copy of it, a run of pixels equal to the pixels above or to the left
// pixel is a copy, any other pixel goes literally. Each strip of rows is one block with Huffman codes
// built from its own symbol counts: a page's literals are a few colours and their anti-aliased
// shades, which deflate's fixed codes spend 8 or 9 bits on. Rows are read strip by strip, and the
// page gets a turn every few dozen milliseconds.

import { canonicalCodes, codeLengths } from "./huffman";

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

const LENGTH_BASES = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258];
const LENGTH_EXTRA = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0];
const DISTANCE_BASES = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577];
const LITERAL_LENGTH_SYMBOLS = 286;
const DISTANCE_SYMBOLS = 30;
const END_OF_BLOCK = 256;
const MAX_CODE_BITS = 15;
const MAX_CODE_LENGTH_BITS = 7;
// The order in which a dynamic block's header gives the code lengths of the code-length alphabet.
const CODE_LENGTH_ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];
// Extra bits after the code-length symbols that repeat: 16 (the last length), 17 and 18 (zeros).
const RUN_EXTRA_BITS = [2, 3, 7];

/** Index in `bases` of the range holding `value`. */
function rangeOf(value: number, bases: number[]): number {
  let index = bases.length - 1;
  while (bases[index] > value) index--;
  return index;
}

// Per match length: its literal/length symbol, its extra bits and their value.
const LENGTH_SYMBOL = new Int32Array(MAX_MATCH + 1);
const LENGTH_EXTRA_BITS = new Int32Array(MAX_MATCH + 1);
const LENGTH_EXTRA_VALUE = new Int32Array(MAX_MATCH + 1);
for (let length = 3; length <= MAX_MATCH; length++) {
  const index = rangeOf(length, LENGTH_BASES);
  LENGTH_SYMBOL[length] = 257 + index;
  LENGTH_EXTRA_BITS[length] = LENGTH_EXTRA[index];
  LENGTH_EXTRA_VALUE[length] = length - LENGTH_BASES[index];
}

// Per match distance: its distance symbol, its extra bits and their value.
const DISTANCE_SYMBOL = new Uint8Array(MAX_DISTANCE + 1);
const DISTANCE_EXTRA_BITS = new Uint8Array(MAX_DISTANCE + 1);
const DISTANCE_EXTRA_VALUE = new Uint16Array(MAX_DISTANCE + 1);
for (let distance = 1; distance <= MAX_DISTANCE; distance++) {
  const index = rangeOf(distance, DISTANCE_BASES);
  DISTANCE_SYMBOL[distance] = index;
  DISTANCE_EXTRA_BITS[distance] = Math.max(0, (index >> 1) - 1);
  DISTANCE_EXTRA_VALUE[distance] = distance - DISTANCE_BASES[index];
}

/** The code lengths of both alphabets as code-length symbols: 16 repeats the last length, 17 and 18 give zeros. */
function codeLengthRuns(lengths: Uint8Array): { symbols: number[]; extras: number[] } {
  const symbols: number[] = [];
  const extras: number[] = [];
  for (let i = 0; i < lengths.length; ) {
    const length = lengths[i];
    let run = 1;
    while (i + run < lengths.length && lengths[i + run] === length) run++;
    if (length === 0 && run >= 3) {
      const take = Math.min(run, 138);
      symbols.push(take >= 11 ? 18 : 17);
      extras.push(take >= 11 ? take - 11 : take - 3);
      i += take;
    } else if (length !== 0 && run >= 4) {
      const take = Math.min(run - 1, 6);
      symbols.push(length, 16);
      extras.push(0, take - 3);
      i += 1 + take;
    } else {
      symbols.push(length);
      extras.push(0);
      i++;
    }
  }
  return { symbols, extras };
}

/** The highest symbol with a code, plus one, but at least `least`. */
function codedCount(lengths: Uint8Array, least: number): number {
  let count = lengths.length;
  while (count > least && lengths[count - 1] === 0) count--;
  return count;
}

/** Bits packed from the lowest up, as deflate stores them; whole bytes are taken out strip by strip. */
class BitWriter {
  private bytes = new Uint8Array(1 << 20);
  private length = 0;
  private pending = 0;
  private pendingCount = 0;

  /** Up to 16 bits; room for them must have been reserved. */
  write(bits: number, count: number): void {
    this.pending |= bits << this.pendingCount;
    this.pendingCount += count;
    if (this.pendingCount >= 16) {
      this.bytes[this.length++] = this.pending & 255;
      this.bytes[this.length++] = (this.pending >>> 8) & 255;
      this.pending >>>= 16;
      this.pendingCount -= 16;
    }
  }

  /** Room for `count` more bytes, so that writes need not check. */
  reserve(count: number): void {
    if (this.length + count <= this.bytes.length) return;
    const grown = new Uint8Array(Math.max(this.bytes.length * 2, this.length + count));
    grown.set(this.bytes.subarray(0, this.length));
    this.bytes = grown;
  }

  /** Pads the last byte with zero bits. */
  align(): void {
    this.pendingCount = (this.pendingCount + 7) & ~7;
    this.wholeBytes();
  }

  take(): Uint8Array {
    this.wholeBytes();
    const out = this.bytes.slice(0, this.length);
    this.length = 0;
    return out;
  }

  private wholeBytes(): void {
    for (; this.pendingCount >= 8; this.pendingCount -= 8) {
      this.bytes[this.length++] = this.pending & 255;
      this.pending >>>= 8;
    }
  }
}

// Tokens: a match is MATCH, its distance shifted by 9 and its length; a literal pixel is PIXEL and
// its RGB bytes; anything else is a literal byte.
const MATCH = 1 << 30;
const PIXEL = 1 << 25;
// Pixel pairs seen earlier within deflate's window, by hash: a glyph's row drawn again is a copy.
const PAIR_HASH_BITS = 14;
const MIN_PAIR_MATCH = 2;

/**
 * Writes the pixel rows of an RGB image as deflate blocks with their own Huffman codes, keeping its
 * Adler-32. Rows become tokens (literal bytes; copies of the row above, of the pixel to the left or
 * of a pixel pair seen earlier) and each block's codes are built from its tokens' frequencies.
 */
class RowDeflater {
  readonly out = new BitWriter();
  private readonly rowBytes: number;
  // Copies from the row above reach back one row: only rows of up to deflate's window.
  private readonly aboveReachable: boolean;
  // Where a pixel pair was last seen, as row * width + x, and the rows still inside deflate's window.
  private readonly pairAt = new Int32Array(1 << PAIR_HASH_BITS).fill(-1);
  private readonly windowRows: number;
  private readonly history: Int32Array;
  private rowNumber = 0;
  private previous: Int32Array;
  private hasPrevious = false;
  private tokens = new Int32Array(1 << 16);
  private tokenCount = 0;
  private readonly literalFrequencies = new Uint32Array(LITERAL_LENGTH_SYMBOLS);
  private readonly distanceFrequencies = new Uint32Array(DISTANCE_SYMBOLS);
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
    this.aboveReachable = this.rowBytes <= MAX_DISTANCE;
    this.windowRows = Math.floor(MAX_DISTANCE / this.rowBytes) + 2;
    this.history = new Int32Array(this.windowRows * width);
    this.previous = this.history.subarray(0, width);
    this.out.write(0x78, 8);
    this.out.write(0x01, 8);
  }

  private literal(byte: number): void {
    this.literalFrequencies[byte]++;
    this.tokens[this.tokenCount++] = byte;
  }

  private match(length: number, distance: number): void {
    const distanceSymbol = DISTANCE_SYMBOL[distance];
    while (length > 0) {
      let part = Math.min(length, MAX_MATCH);
      if (length - part > 0 && length - part < 3) part = length - 3;
      this.literalFrequencies[LENGTH_SYMBOL[part]]++;
      this.distanceFrequencies[distanceSymbol]++;
      this.tokens[this.tokenCount++] = MATCH | (distance << 9) | part;
      length -= part;
    }
  }

  /** One row of pixels, each 0xAABBGGRR as read from RGBA bytes (signed: the values stay small integers). */
  row(pixels: Int32Array): void {
    const { width, previous } = this;
    // A row makes at most one token per byte.
    if (this.tokenCount + this.rowBytes > this.tokens.length) {
      const grown = new Int32Array(Math.max(this.tokens.length * 2, this.tokenCount + this.rowBytes));
      grown.set(this.tokens.subarray(0, this.tokenCount));
      this.tokens = grown;
    }
    let repeated = this.hasPrevious && this.aboveReachable;
    for (let x = 0; repeated && x < width; x++) repeated = pixels[x] === previous[x];
    if (repeated) this.match(this.rowBytes, this.rowBytes);
    else this.literalRow(pixels);
    this.b = (this.b + this.rowBytes * this.a + this.rowWeighted) % ADLER_MOD;
    this.a = (this.a + this.rowSum) % ADLER_MOD;
    const slot = (this.rowNumber % this.windowRows) * width;
    this.history.set(pixels, slot);
    this.previous = this.history.subarray(slot, slot + width);
    this.hasPrevious = true;
    this.rowNumber++;
  }

  private literalRow(pixels: Int32Array): void {
    const { width, previous } = this;
    const useAbove = this.hasPrevious && this.aboveReachable;
    this.literal(0); // filter: none
    this.sumChange = 0;
    this.weightedChange = 0;
    const { pairAt, rowNumber, tokens, literalFrequencies, history, windowRows } = this;
    for (let x = 0; x < width; ) {
      const v = pixels[x];
      let run = 0;
      let distance = this.rowBytes;
      if (useAbove && v === previous[x]) {
        run = 1;
        while (x + run < width && pixels[x + run] === previous[x + run]) run++;
      }
      if (x > 0 && v === pixels[x - 1]) {
        let same = 1;
        while (x + same < width && pixels[x + same] === v) same++;
        if (same > run) {
          run = same;
          distance = 3;
        }
      }
      if (run === 0 && x + 1 < width) {
        const hash = (Math.imul(v, 0x9e3779b1) ^ Math.imul(pixels[x + 1], 0x85ebca77)) >>> (32 - PAIR_HASH_BITS);
        const seen = pairAt[hash];
        const seenRow = Math.floor(seen / width);
        const seenX = seen - seenRow * width;
        const back = (rowNumber - seenRow) * this.rowBytes + (x - seenX) * 3;
        if (seen >= 0 && back > 0 && back <= MAX_DISTANCE) {
          // Only within the row seen: a copy across its end would need the next row's filter byte.
          const source = seenRow === rowNumber ? pixels : history;
          const from = seenRow === rowNumber ? seenX : (seenRow % windowRows) * width + seenX;
          let same = 0;
          while (x + same < width && seenX + same < width && source[from + same] === pixels[x + same]) same++;
          if (same >= MIN_PAIR_MATCH) {
            run = same;
            distance = back;
          }
        }
        pairAt[hash] = rowNumber * width + x;
      }
      if (run > 0) {
        this.match(run * 3, distance);
        if (distance !== this.rowBytes) for (let i = x; i < x + run; i++) if (previous[i] !== pixels[i]) this.change(i, pixels[i], previous[i]);
        x += run;
      } else {
        literalFrequencies[v & 255]++;
        literalFrequencies[(v >>> 8) & 255]++;
        literalFrequencies[(v >>> 16) & 255]++;
        tokens[this.tokenCount++] = PIXEL | (v & 0xffffff);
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

  /** Writes the tokens gathered since the last block as one block with codes made for them. */
  block(last: boolean): void {
    const { out, tokens } = this;
    this.literalFrequencies[END_OF_BLOCK]++;
    const literalLengths = codeLengths(this.literalFrequencies, MAX_CODE_BITS);
    const distanceLengths = codeLengths(this.distanceFrequencies, MAX_CODE_BITS);
    const literalCodes = canonicalCodes(literalLengths);
    const distanceCodes = canonicalCodes(distanceLengths);
    const literalCount = codedCount(literalLengths, 257);
    const distanceCount = codedCount(distanceLengths, 1);
    const all = new Uint8Array(literalCount + distanceCount);
    all.set(literalLengths.subarray(0, literalCount));
    all.set(distanceLengths.subarray(0, distanceCount), literalCount);
    const runs = codeLengthRuns(all);
    // Header, then at most 15 + 5 + 15 + 13 bits a token.
    out.reserve(400 + this.tokenCount * 6);
    const runFrequencies = new Uint32Array(19);
    for (const symbol of runs.symbols) runFrequencies[symbol]++;
    const runLengths = codeLengths(runFrequencies, MAX_CODE_LENGTH_BITS);
    const runCodes = canonicalCodes(runLengths);
    let orderCount = CODE_LENGTH_ORDER.length;
    while (orderCount > 4 && runLengths[CODE_LENGTH_ORDER[orderCount - 1]] === 0) orderCount--;

    out.write(last ? 1 : 0, 1);
    out.write(2, 2); // dynamic codes
    out.write(literalCount - 257, 5);
    out.write(distanceCount - 1, 5);
    out.write(orderCount - 4, 4);
    for (let i = 0; i < orderCount; i++) out.write(runLengths[CODE_LENGTH_ORDER[i]], 3);
    runs.symbols.forEach((symbol, i) => {
      out.write(runCodes[symbol], runLengths[symbol]);
      if (symbol >= 16) out.write(runs.extras[i], RUN_EXTRA_BITS[symbol - 16]);
    });

    for (let i = 0; i < this.tokenCount; i++) {
      const token = tokens[i];
      if (token & PIXEL) {
        const r = token & 255;
        const g = (token >>> 8) & 255;
        const b = (token >>> 16) & 255;
        out.write(literalCodes[r], literalLengths[r]);
        out.write(literalCodes[g], literalLengths[g]);
        out.write(literalCodes[b], literalLengths[b]);
        continue;
      }
      if (token < MATCH) {
        out.write(literalCodes[token], literalLengths[token]);
        continue;
      }
      const length = token & 511;
      const symbol = LENGTH_SYMBOL[length];
      out.write(literalCodes[symbol], literalLengths[symbol]);
      if (LENGTH_EXTRA_BITS[length] > 0) out.write(LENGTH_EXTRA_VALUE[length], LENGTH_EXTRA_BITS[length]);
      const distance = token >> 9 & 0xffff;
      const distanceSymbol = DISTANCE_SYMBOL[distance];
      out.write(distanceCodes[distanceSymbol], distanceLengths[distanceSymbol]);
      if (DISTANCE_EXTRA_BITS[distance] > 0) out.write(DISTANCE_EXTRA_VALUE[distance], DISTANCE_EXTRA_BITS[distance]);
    }
    out.write(literalCodes[END_OF_BLOCK], literalLengths[END_OF_BLOCK]);
    this.tokenCount = 0;
    this.literalFrequencies.fill(0);
    this.distanceFrequencies.fill(0);
  }

  finish(): void {
    this.out.align();
    this.out.reserve(4);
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
    const last = y + rows >= height;
    deflater.block(last);
    if (last) deflater.finish();
    parts.push(chunk("IDAT", deflater.out.take()));
    if (performance.now() - turn > YIELD_AFTER_MS) {
      await new Promise((resolve) => setTimeout(resolve, 0));
      turn = performance.now();
    }
  }
  parts.push(chunk("IEND", new Uint8Array(0)));
  return new Blob(parts as BlobPart[], { type: "image/png" });
}

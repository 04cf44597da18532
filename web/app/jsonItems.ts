// A JSON array read part by part: a vault search answers tens of megabytes, and parsing that in one
// go would hold the page for seconds and keep the whole text next to its values.

/** Cuts the text of one JSON array, arriving in pieces, into runs of complete items. */
export class JsonArrayCutter {
  private text = "";
  /** Where scanning resumes in `text`. */
  private at = 0;
  /** Nesting below the array's own brackets; -1 before the opening bracket. */
  private depth = -1;
  /** Start in `text` of the items not handed out yet. */
  private itemsFrom = 0;
  private ended = false;

  /** The items completed by `piece`, as the text between the array's brackets ("" when none). */
  push(piece: string): string {
    if (this.ended) return "";
    this.text += piece;
    let lastEnd = -1;
    const text = this.text;
    let i = this.at;
    scan: for (; i < text.length; i++) {
      switch (text.charCodeAt(i)) {
        case 0x22: {
          // A string: jump to its closing quote, one not escaped by an odd run of backslashes.
          let close = text.indexOf('"', i + 1);
          for (;;) {
            if (close < 0) break scan;
            let slashes = 0;
            while (text.charCodeAt(close - 1 - slashes) === 0x5c) slashes++;
            if (slashes % 2 === 0) break;
            close = text.indexOf('"', close + 1);
          }
          i = close;
          break;
        }
        case 0x5b:
        case 0x7b:
          if (this.depth++ === -1) this.itemsFrom = i + 1;
          break;
        case 0x5d:
        case 0x7d:
          if (--this.depth === -1) {
            lastEnd = i;
            this.ended = true;
            i = text.length;
            break scan;
          }
          break;
        case 0x2c:
          if (this.depth === 0) lastEnd = i;
          break;
      }
    }
    this.at = i;
    if (lastEnd < 0) return "";
    const items = text.slice(this.itemsFrom, lastEnd).trim();
    // Keep only what follows the last complete item (and its comma).
    this.text = text.slice(lastEnd + 1);
    this.at -= lastEnd + 1;
    this.itemsFrom = 0;
    return items;
  }

  /** Whether the closing bracket has been read. */
  get complete(): boolean {
    return this.ended;
  }
}

// Work done between two chances for the page to draw and take input.
const SLICE_MS = 8;
const DECODE_BYTES = 256 * 1024;

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/**
 * Reads a JSON array from `body` and hands its items to `onItems` in order, a run at a time, letting
 * the page draw between runs. `onItems` returning false stops the reading.
 */
export async function readJsonItems(
  body: ReadableStream<Uint8Array>,
  onItems: (items: unknown[]) => boolean | void,
): Promise<void> {
  const reader = body.getReader();
  const decoder = new TextDecoder();
  const cutter = new JsonArrayCutter();
  let sliceStart = performance.now();
  /** Takes the next text; false once the reader has had enough. */
  const take = async (text: string): Promise<boolean> => {
    const items = cutter.push(text);
    if (items && onItems(JSON.parse(`[${items}]`) as unknown[]) === false) return false;
    if (performance.now() - sliceStart > SLICE_MS) {
      await nextTask();
      sliceStart = performance.now();
    }
    return true;
  };
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) {
        await take(decoder.decode());
        break;
      }
      for (let at = 0; at < value.length; at += DECODE_BYTES) {
        if (!(await take(decoder.decode(value.subarray(at, at + DECODE_BYTES), { stream: true })))) return;
      }
    }
    if (!cutter.complete) throw new Error("answer cut short");
  } finally {
    reader.cancel().catch(() => {});
  }
}

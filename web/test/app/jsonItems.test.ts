import { describe, expect, it } from "vitest";
import { JsonArrayCutter, readJsonItems } from "../../app/jsonItems";

// Items whose text holds every character the cutter must not take for structure.
const items = [
  { file: "a/b.md", hits: [{ line_num: 1, line_text: '括号 ] } [ { , "引号" 与 \\', ranges: [{ start: 0, end: 2 }] }] },
  { file: 'x\\"y.md', hits: [] },
  { file: "😀,.md", hits: [{ line_num: 2, line_text: "\\\\\"", ranges: [] }] },
  "plain",
  7,
  [[], [{}]],
];
const text = JSON.stringify(items, null, 1);

function cutAt(positions: number[]): unknown[] {
  const cutter = new JsonArrayCutter();
  const out: unknown[] = [];
  let from = 0;
  for (const at of [...positions, text.length]) {
    const run = cutter.push(text.slice(from, at));
    if (run) out.push(...(JSON.parse(`[${run}]`) as unknown[]));
    from = at;
  }
  expect(cutter.complete).toBe(true);
  return out;
}

function stream(bytes: Uint8Array, size: number): ReadableStream<Uint8Array> {
  let at = 0;
  return new ReadableStream({
    pull(controller) {
      if (at >= bytes.length) return controller.close();
      controller.enqueue(bytes.subarray(at, (at += size)));
    },
  });
}

describe("reading a JSON array part by part", () => {
  it("gives the same items wherever the text is cut", () => {
    for (let at = 0; at <= text.length; at++) expect(cutAt([at]), `cut at ${at}`).toEqual(items);
    expect(cutAt([...text].map((_, i) => i))).toEqual(items);
    expect(cutAt([])).toEqual(items);
    const empty = new JsonArrayCutter();
    expect(empty.push("[ ]")).toBe("");
    expect(empty.complete).toBe(true);
  });

  it("reads a stream cut inside characters, and stops when told", async () => {
    const bytes = new TextEncoder().encode(text);
    for (const size of [1, 2, 5, 64]) {
      const got: unknown[] = [];
      await readJsonItems(stream(bytes, size), (run) => void got.push(...run));
      expect(got, `blocks of ${size}`).toEqual(items);
    }
    const runs: unknown[][] = [];
    await readJsonItems(stream(bytes, 1), (run) => (runs.push(run), false));
    expect(runs).toEqual([[items[0]]]);
    await expect(readJsonItems(stream(bytes.subarray(0, 40), 8), () => {})).rejects.toThrow("answer cut short");
  });
});

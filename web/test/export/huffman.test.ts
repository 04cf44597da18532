// Huffman codes of deflate's dynamic blocks: within the length limit, complete (every inflater wants
// that), and prefix-free.
import { describe, expect, it } from "vitest";
import { canonicalCodes, codeLengths } from "../../export/images/huffman";

const fibonacci = [1, 1];
for (let i = 2; i < 30; i++) fibonacci.push(fibonacci[i - 1] + fibonacci[i - 2]);

/** A code as sent: deflate writes the code's top bit first, from the lowest bit of the stored value. */
const sent = (code: number, length: number) => Array.from({ length }, (_, b) => (code >> b) & 1).join("");

describe("code lengths for deflate", () => {
  it.each([
    ["skewed (Fibonacci) frequencies, 15 bits", fibonacci, 15],
    ["skewed frequencies, 7 bits", fibonacci.slice(0, 19), 7],
    ["one symbol used", [0, 0, 5, 0], 15],
    ["no symbol used", [0, 0, 0], 15],
    ["even frequencies", Array.from({ length: 286 }, () => 3), 15],
  ] as [string, number[], number][])("%s: limited, complete and prefix-free", (_, frequencies, maxBits) => {
    const lengths = codeLengths(Uint32Array.from(frequencies), maxBits);
    frequencies.forEach((f, s) => f > 0 && expect(lengths[s]).toBeGreaterThan(0));
    expect(Math.max(...lengths)).toBeLessThanOrEqual(maxBits);
    const used = [...lengths.keys()].filter((s) => lengths[s] > 0);
    expect(used.length).toBeGreaterThanOrEqual(2);
    expect(used.reduce((sum, s) => sum + 2 ** -lengths[s], 0)).toBe(1);
    const codes = canonicalCodes(lengths);
    // Sorted, a word that starts another comes right before one it starts.
    const words = used.map((s) => sent(codes[s], lengths[s])).sort();
    expect(words.filter((word, i) => i > 0 && word.startsWith(words[i - 1]))).toEqual([]);
  });

  it("gives the commoner symbol the shorter code", () => {
    const lengths = codeLengths(Uint32Array.from([1, 100, 1, 1, 50]), 15);
    expect(lengths[1]).toBeLessThanOrEqual(lengths[4]);
    expect(lengths[4]).toBeLessThanOrEqual(lengths[0]);
  });
});

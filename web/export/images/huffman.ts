// Huffman codes for deflate's dynamic blocks: code lengths no longer than a limit, and the canonical
// codes those lengths stand for.

/**
 * Code lengths of at most `maxBits` for symbols of the given frequencies (0: no code). Built as a
 * Huffman tree; codes deeper than the limit are cut to it and the lengths rebalanced until the code
 * is complete again. At least two symbols get a code: inflaters refuse a one-symbol code of zero bits.
 */
export function codeLengths(frequencies: Uint32Array, maxBits: number): Uint8Array {
  const lengths = new Uint8Array(frequencies.length);
  const used: number[] = [];
  for (let s = 0; s < frequencies.length; s++) if (frequencies[s] > 0) used.push(s);
  for (let s = 0; used.length < 2; s++) if (frequencies[s] === 0) used.push(s);
  used.sort((x, y) => frequencies[x] - frequencies[y] || x - y);

  // Leaves in rising weight, joined nodes queue after them in rising weight too: two sorted queues.
  const n = used.length;
  const weight = new Float64Array(2 * n - 1);
  const parent = new Int32Array(2 * n - 1);
  for (let i = 0; i < n; i++) weight[i] = frequencies[used[i]];
  let leaf = 0;
  let joined = n;
  const lightest = (next: number) => (leaf < n && (joined >= next || weight[leaf] <= weight[joined]) ? leaf++ : joined++);
  for (let next = n; next < 2 * n - 1; next++) {
    const a = lightest(next);
    const b = lightest(next);
    weight[next] = weight[a] + weight[b];
    parent[a] = parent[b] = next;
  }
  const depth = new Uint8Array(2 * n - 1);
  for (let i = 2 * n - 3; i >= 0; i--) depth[i] = depth[parent[i]] + 1;

  const count = new Int32Array(maxBits + 1);
  for (let i = 0; i < n; i++) count[Math.min(depth[i], maxBits)]++;
  let kraft = 0;
  for (let bits = 1; bits <= maxBits; bits++) kraft += count[bits] << (maxBits - bits);
  // Each step drops one longest code and splits a shorter one into two a bit longer: Kraft sum - 1.
  for (; kraft > 1 << maxBits; kraft--) {
    count[maxBits]--;
    for (let bits = maxBits - 1; bits > 0; bits--) {
      if (count[bits] > 0) {
        count[bits]--;
        count[bits + 1] += 2;
        break;
      }
    }
  }
  // The rarest symbols take the longest codes.
  let i = 0;
  for (let bits = maxBits; bits > 0; bits--) for (let k = 0; k < count[bits]; k++) lengths[used[i++]] = bits;
  return lengths;
}

/** The canonical code of every symbol, bits reversed as deflate writes them (from the code's top bit). */
export function canonicalCodes(lengths: Uint8Array): Int32Array {
  const count = new Int32Array(16);
  for (const length of lengths) count[length]++;
  count[0] = 0;
  const next = new Int32Array(16);
  for (let bits = 1, code = 0; bits < 16; bits++) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  const codes = new Int32Array(lengths.length);
  for (let s = 0; s < lengths.length; s++) {
    const length = lengths[s];
    if (length === 0) continue;
    const code = next[length]++;
    let out = 0;
    for (let b = 0; b < length; b++) out |= ((code >> b) & 1) << (length - 1 - b);
    codes[s] = out;
  }
  return codes;
}

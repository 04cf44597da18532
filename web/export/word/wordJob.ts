// What the page hands the export worker and what comes back.
import type { WordInput } from "./settings";

export interface WordJob {
  /** The document's JSON as text: one string crosses to the worker far faster than an object tree. */
  doc: string;
  images: [string, Uint8Array | null][];
  input: WordInput;
}

export type WordJobResult = { ok: true; bytes: Uint8Array } | { ok: false; error: string };

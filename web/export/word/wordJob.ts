// What the page hands the export worker and what comes back.
import type { PmJson } from "./pmJson";
import type { WordInput } from "./settings";

export interface WordJob {
  doc: PmJson;
  images: [string, Uint8Array | null][];
  input: WordInput;
}

export type WordJobResult = { ok: true; bytes: Uint8Array } | { ok: false; error: string };

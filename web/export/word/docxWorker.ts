// The export worker: packs a Word document away from the page's thread, which stays responsive while
// a long document is converted.
import { buildDocx } from "./buildDocx";
import type { PmJson } from "./pmJson";
import type { WordJob, WordJobResult } from "./wordJob";

self.onmessage = async (event: MessageEvent<WordJob>) => {
  const { doc, images, input } = event.data;
  let result: WordJobResult;
  try {
    result = { ok: true, bytes: await buildDocx(JSON.parse(doc) as PmJson, new Map(images), input) };
  } catch (err) {
    result = { ok: false, error: err instanceof Error ? `${err.name}: ${err.message}` : String(err) };
  }
  (self as unknown as Worker).postMessage(result, result.ok ? [result.bytes.buffer] : []);
};

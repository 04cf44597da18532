// The Word document of the editor document, built in the export worker.
import type { Node } from "prosemirror-model";
import type { PmJson } from "./pmJson";
import type { WordInput } from "./settings";
import { readVaultImages } from "./vaultImages";
import type { WordJob, WordJobResult } from "./wordJob";

function runWorker(job: WordJob): Promise<Uint8Array> {
  const worker = new Worker(new URL("./docxWorker.ts", import.meta.url), { type: "module" });
  return new Promise<Uint8Array>((resolve, reject) => {
    worker.onmessage = (event: MessageEvent<WordJobResult>) => {
      const result = event.data;
      if (result.ok) resolve(result.bytes);
      else reject(new Error(result.error));
    };
    worker.onerror = (event) => reject(new Error(event.message || "Word export worker failed"));
    const buffers = new Set(job.images.flatMap(([, bytes]) => (bytes ? [bytes.buffer as ArrayBuffer] : [])));
    worker.postMessage(job, [...buffers]);
  }).finally(() => worker.terminate());
}

/** The .docx bytes of `doc`, with vault images read from `vaultRoot`. */
export async function buildWordDocument(doc: Node, vaultRoot: string, input: WordInput): Promise<Uint8Array> {
  const json = doc.toJSON() as PmJson;
  const images = await readVaultImages(json, vaultRoot);
  return runWorker({ doc: json, images: [...images], input });
}

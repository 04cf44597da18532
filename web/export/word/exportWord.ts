// The Word document of the editor document, built in the export worker. The page's own share, the
// document's JSON and its image list, is made a few blocks at a time so the page keeps answering.
import type { Node } from "prosemirror-model";
import type { WordInput } from "./settings";
import { readVaultImages } from "./vaultImages";
import type { WordJob, WordJobResult } from "./wordJob";

/** Work between two yields to the page's event loop. */
const SLICE_MS = 25;
const yieldToPage = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** The document as JSON text, and the sources of its images. */
async function documentParts(doc: Node): Promise<{ json: string; imageSources: Set<string> }> {
  const blocks: string[] = [];
  const imageSources = new Set<string>();
  let sliceStart = performance.now();
  for (let i = 0; i < doc.childCount; i++) {
    const block = doc.child(i);
    blocks.push(JSON.stringify(block.toJSON()));
    block.descendants((node) => {
      if (node.type.name === "image") imageSources.add(String(node.attrs.src ?? ""));
    });
    if (performance.now() - sliceStart > SLICE_MS) {
      await yieldToPage();
      sliceStart = performance.now();
    }
  }
  return { json: `{"type":"doc","content":[${blocks.join(",")}]}`, imageSources };
}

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
  const { json, imageSources } = await documentParts(doc);
  const images = await readVaultImages(imageSources, vaultRoot);
  return runWorker({ doc: json, images: [...images], input });
}

// The Word document of an editor document: its bytes, packed by the docx library. Runs in the export
// worker, so it touches neither the page nor the host; vault images arrive already read.
import { Document, Packer, type FileChild } from "docx";
import { writeBlocks } from "./blocks";
import { Formulas } from "./formulas";
import type { ListContext } from "./lists";
import { pageSection } from "./pageLayout";
import { children, type PmJson } from "./pmJson";
import type { WordInput } from "./settings";
import { documentStyles, listNumbering } from "./styles";
import { submissionBlock } from "./submission";

export async function buildDocx(doc: PmJson, images: ReadonlyMap<string, Uint8Array | null>, input: WordInput): Promise<Uint8Array> {
  const { settings } = input;
  const ctx: ListContext = { settings, images, formulas: await Formulas.of(doc), nextListInstance: 0 };
  const block = submissionBlock(input.submission, settings, input.wordCount);
  const body: FileChild[] = [];
  let placed = block.length === 0;
  for (const child of children(doc)) {
    writeBlocks([child], ctx, body);
    // The block follows the first top-level heading (the title), or opens a document without one.
    if (!placed && child.type === "heading") {
      body.push(...block);
      placed = true;
    }
  }
  if (!placed) body.unshift(...block);
  const document = new Document({
    styles: documentStyles(settings),
    numbering: listNumbering(),
    sections: [{ ...pageSection(settings), children: body }],
  });
  return new Uint8Array(await Packer.toArrayBuffer(document));
}

// Lists with Word's own numbering: bullets and decimal numbers at up to three levels, each top-level
// list its own numbering instance so that every ordered list starts at 1.
import { Paragraph, TextRun, type FileChild, type ParagraphChild } from "docx";
import { holdsImage, inlineRuns, type BuildContext } from "./inline";
import { bodyParagraph, bodySpacing } from "./paragraphs";
import { children, type PmJson } from "./pmJson";
import { BULLET_LIST, LIST_LEVELS, ORDERED_LIST } from "./styles";

export interface ListContext extends BuildContext {
  /** The numbering instance the next top-level list takes. */
  nextListInstance: number;
}

export type BlockWriter = (nodes: PmJson[], ctx: ListContext, out: FileChild[]) => void;

const isList = (node: PmJson) => node.type === "bullet_list" || node.type === "ordered_list";

function numbered(reference: string, level: number, instance: number, ctx: ListContext, runs: ParagraphChild[], image: boolean): Paragraph {
  return new Paragraph({
    numbering: { reference, level: Math.min(level, LIST_LEVELS - 1), instance },
    spacing: bodySpacing(ctx.settings, image),
    children: runs,
  });
}

function listItems(list: PmJson, level: number, instance: number, ctx: ListContext, writeBlocks: BlockWriter, out: FileChild[]): void {
  const ordered = list.type === "ordered_list";
  const reference = ordered ? ORDERED_LIST : BULLET_LIST;
  for (const item of children(list)) {
    const paragraphs = children(item).filter((c) => c.type === "paragraph");
    // An ordered item is one numbered paragraph holding all its paragraphs' text.
    if (ordered && paragraphs.length) {
      const runs = paragraphs.flatMap((p) => inlineRuns(children(p), ctx));
      out.push(numbered(reference, level, instance, ctx, runs, paragraphs.some(holdsImage)));
    }
    for (const child of children(item)) {
      if (child.type === "paragraph") {
        if (!ordered) out.push(numbered(reference, level, instance, ctx, inlineRuns(children(child), ctx), holdsImage(child)));
      } else if (isList(child)) {
        listItems(child, level + 1, instance, ctx, writeBlocks, out);
      } else {
        writeBlocks([child], ctx, out);
      }
    }
  }
}

export function listBlocks(list: PmJson, ctx: ListContext, writeBlocks: BlockWriter, out: FileChild[]): void {
  listItems(list, 0, ctx.nextListInstance++, ctx, writeBlocks, out);
}

export function taskListBlocks(list: PmJson, ctx: ListContext, writeBlocks: BlockWriter, out: FileChild[]): void {
  for (const item of children(list)) {
    const paragraphs = children(item).filter((c) => c.type === "paragraph");
    const box = new TextRun({ text: `${item.attrs?.checked ? "☑" : "☐"} ` });
    const runs = paragraphs.flatMap((p) => inlineRuns(children(p), ctx));
    out.push(bodyParagraph(ctx.settings, [box, ...runs], paragraphs.some(holdsImage)));
    writeBlocks(children(item).filter((c) => c.type !== "paragraph"), ctx, out);
  }
}

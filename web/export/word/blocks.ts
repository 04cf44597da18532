// Block nodes to Word paragraphs and tables, in document order.
import { AlignmentType, BorderStyle, Paragraph, TextRun, type FileChild } from "docx";
import { formulaPlaceholder } from "./formulas";
import { holdsImage, inlineRuns } from "./inline";
import { listBlocks, taskListBlocks, type ListContext } from "./lists";
import { bodyParagraph, firstLineIndent } from "./paragraphs";
import { attr, children, textOf, type PmJson } from "./pmJson";
import { twips } from "./settings";
import { fontOf, MONO_FONT } from "./styles";
import { tableBlock } from "./tables";

function headingLevel(node: PmJson): number {
  const level = Number(attr(node, "level"));
  return Number.isInteger(level) && level >= 1 && level <= 6 ? level : 1;
}

/** Code keeps its lines: one run per line, each after a line break. */
function codeParagraph(text: string): Paragraph {
  const lines = text.split("\n");
  return new Paragraph({
    style: "CodeBlock",
    children: lines.map((line, i) => new TextRun({ text: line, font: fontOf(MONO_FONT), break: i > 0 ? 1 : undefined })),
  });
}

export function writeBlocks(nodes: PmJson[], ctx: ListContext, out: FileChild[]): void {
  const s = ctx.settings;
  for (const node of nodes) {
    switch (node.type) {
      case "paragraph":
        out.push(bodyParagraph(s, inlineRuns(children(node), ctx), holdsImage(node), { indent: firstLineIndent(s) }));
        break;
      case "heading": {
        const level = headingLevel(node);
        out.push(
          new Paragraph({
            style: `Heading${level}`,
            alignment: level === 1 ? AlignmentType.CENTER : undefined,
            children: inlineRuns(children(node), ctx),
          }),
        );
        break;
      }
      case "code_block":
        out.push(codeParagraph(textOf(node)));
        break;
      case "blockquote":
        for (const child of children(node)) {
          if (child.type === "paragraph") out.push(new Paragraph({ style: "BlockQuote", children: inlineRuns(children(child), ctx) }));
          else writeBlocks([child], ctx, out);
        }
        break;
      case "bullet_list":
      case "ordered_list":
        listBlocks(node, ctx, writeBlocks, out);
        break;
      case "task_list":
        taskListBlocks(node, ctx, writeBlocks, out);
        break;
      case "table":
        out.push(tableBlock(node, ctx, writeBlocks));
        break;
      case "math_block": {
        const math = ctx.formulas.get(node);
        out.push(math ? new Paragraph({ alignment: AlignmentType.CENTER, children: [math] }) : codeParagraph(formulaPlaceholder(node)));
        break;
      }
      case "footnote_def":
        out.push(new Paragraph({ spacing: { after: twips(3) }, children: [new TextRun(`[${String(attr(node, "id") ?? "")}] ${textOf(node)}`)] }));
        break;
      case "horizontal_rule":
        out.push(new Paragraph({ border: { bottom: { style: BorderStyle.SINGLE, size: 6, color: "CCCCCC", space: 1 } }, children: [] }));
        break;
      case "toc":
        break;
      default:
        writeBlocks(children(node), ctx, out);
    }
  }
}

// Tables: full width, rules above and below only, header cells bold over a thin rule.
import { AlignmentType, BorderStyle, Paragraph, Table, TableCell, TableRow, VerticalAlign, WidthType, type FileChild } from "docx";
import { inlineRuns, type RunLook } from "./inline";
import type { BlockWriter, ListContext } from "./lists";
import { attr, children, type PmJson } from "./pmJson";
import { halfPoints, mmTwips } from "./settings";

const RULE = { style: BorderStyle.SINGLE, size: 8, color: "333333" };
const NONE = { style: BorderStyle.NONE, size: 0, color: "auto" };
const HEADER_RULE = { style: BorderStyle.SINGLE, size: 4, color: "333333" };
const A4_WIDTH_MM = 210;

const ALIGNMENTS = { left: AlignmentType.LEFT, center: AlignmentType.CENTER, right: AlignmentType.RIGHT } as const;

function cellAlignment(cell: PmJson) {
  const value = attr(cell, "alignment");
  return value === "center" || value === "right" ? ALIGNMENTS[value] : ALIGNMENTS.left;
}

function cellContent(cell: PmJson, ctx: ListContext, look: RunLook, writeBlocks: BlockWriter): (Paragraph | Table)[] {
  const out: FileChild[] = [];
  for (const child of children(cell)) {
    if (child.type === "paragraph") out.push(new Paragraph({ alignment: cellAlignment(cell), children: inlineRuns(children(child), ctx, look) }));
    else writeBlocks([child], ctx, out);
  }
  // Blocks give only paragraphs and tables.
  return out.length ? (out as (Paragraph | Table)[]) : [new Paragraph({})];
}

export function tableBlock(table: PmJson, ctx: ListContext, writeBlocks: BlockWriter): Table {
  const s = ctx.settings;
  const size = halfPoints(s.bodyFontSizePt >= 12 ? 10.5 : 9);
  const rows = children(table);
  const columns = Math.max(1, ...rows.map((row) => children(row).length));
  const textWidth = mmTwips(A4_WIDTH_MM) - 2 * mmTwips(s.pageMarginMm);
  return new Table({
    width: { size: 100, type: WidthType.PERCENTAGE },
    columnWidths: Array.from({ length: columns }, () => Math.floor(textWidth / columns)),
    borders: { top: RULE, bottom: RULE, left: NONE, right: NONE, insideHorizontal: NONE, insideVertical: NONE },
    rows: rows.map(
      (row) =>
        new TableRow({
          children: children(row).map((cell) => {
            const header = cell.type === "table_header";
            return new TableCell({
              children: cellContent(cell, ctx, { size, bold: header || undefined }, writeBlocks),
              margins: { top: 60, bottom: 60, left: 110, right: 110 },
              verticalAlign: VerticalAlign.CENTER,
              borders: header ? { bottom: HEADER_RULE } : undefined,
            });
          }),
        }),
    ),
  });
}

// The page: A4 with even margins, an optional header line and a footer with the text and page numbers.
import { AlignmentType, BorderStyle, Footer, Header, PageNumber, Paragraph, TabStopType, TextRun, type ISectionOptions } from "docx";
import { mmTwips, type WordSettings } from "./settings";

const A4_WIDTH_MM = 210;
const SMALL = { size: 18, color: "666666" };

function header(s: WordSettings): Header | undefined {
  if (!s.headerText) return undefined;
  const border = { bottom: { style: BorderStyle.SINGLE, size: 4, color: "CCCCCC", space: 4 } };
  return new Header({ children: [new Paragraph({ alignment: AlignmentType.CENTER, border, children: [new TextRun({ text: s.headerText, ...SMALL })] })] });
}

function footer(s: WordSettings): Footer | undefined {
  const { footerText: text, pageNumbers } = s;
  let paragraph: Paragraph;
  if (text && pageNumbers) {
    const right = mmTwips(A4_WIDTH_MM) - 2 * mmTwips(s.pageMarginMm);
    paragraph = new Paragraph({
      tabStops: [{ type: TabStopType.RIGHT, position: right }],
      children: [new TextRun({ text, ...SMALL }), new TextRun({ children: ["\t", PageNumber.CURRENT], ...SMALL })],
    });
  } else if (pageNumbers) {
    paragraph = new Paragraph({ alignment: AlignmentType.CENTER, children: [new TextRun({ children: ["— ", PageNumber.CURRENT, " —"], ...SMALL })] });
  } else if (text) {
    paragraph = new Paragraph({ children: [new TextRun({ text, ...SMALL })] });
  } else {
    return undefined;
  }
  return new Footer({ children: [paragraph] });
}

export function pageSection(s: WordSettings): Omit<ISectionOptions, "children"> {
  const margin = mmTwips(s.pageMarginMm);
  const head = header(s);
  const foot = footer(s);
  return {
    properties: { page: { margin: { top: margin, right: margin, bottom: margin, left: margin } } },
    headers: head ? { default: head } : undefined,
    footers: foot ? { default: foot } : undefined,
  };
}

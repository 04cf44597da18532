// The submission block: the lines an editor or a journal asks for above the text.
import { AlignmentType, Paragraph, TextRun } from "docx";
import type { Submission } from "../settings/exportSettingsStore";
import { halfPoints, twips, type WordSettings } from "./settings";

const centred = (runs: TextRun[], after?: number) => new Paragraph({ alignment: AlignmentType.CENTER, spacing: after === undefined ? undefined : { after }, children: runs });

function literaryLines(sub: Submission, s: WordSettings, wordCount: number | undefined): Paragraph[] {
  const size = halfPoints(s.bodyFontSizePt);
  const lines: string[] = [];
  if (sub.lit.author) lines.push(`作者：${sub.lit.author}`);
  if (sub.lit.genre) lines.push(`体裁：${sub.lit.genre}`);
  if (sub.lit.includeWordCount && wordCount !== undefined) lines.push(`字数：${wordCount.toLocaleString("en-US")}`);
  return lines.map((text) => centred([new TextRun({ text, size })], twips(4)));
}

function academicLines(sub: Submission, s: WordSettings): Paragraph[] {
  const { title, author, affiliation, abstract, keywords } = sub.academic;
  const size = halfPoints(s.bodyFontSizePt);
  const lines: Paragraph[] = [];
  if (title) lines.push(centred([new TextRun({ text: title, bold: true, size: halfPoints(s.titleFontSizePt) })]));
  for (const text of [author, affiliation]) if (text) lines.push(centred([new TextRun({ text })]));
  for (const [label, text] of [
    ["摘要", abstract],
    ["关键词", keywords],
  ]) {
    if (!text) continue;
    const runs = [new TextRun({ text: `${label}：`, bold: true, size }), new TextRun({ text, size })];
    lines.push(new Paragraph({ spacing: { after: twips(4) }, children: runs }));
  }
  return lines;
}

/** The block's paragraphs, none when the group is off or gives nothing to say. */
export function submissionBlock(sub: Submission | undefined, s: WordSettings, wordCount?: number): Paragraph[] {
  if (!sub?.enabled) return [];
  const lines = sub.tab === "academic" ? academicLines(sub, s) : literaryLines(sub, s, wordCount);
  return lines.length ? [...lines, new Paragraph({ spacing: { after: twips(12) }, children: [] })] : [];
}

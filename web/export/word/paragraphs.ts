// Body paragraphs: the look every paragraph of running text shares.
import { AlignmentType, LineRuleType, Paragraph, type IParagraphOptions, type ParagraphChild } from "docx";
import { twips, type WordSettings } from "./settings";

/** Line spacing exactly as set, except around images, which an exact line would crop. */
export const bodySpacing = (s: WordSettings, holdsImage: boolean) => ({
  line: twips(s.lineSpacingPt),
  lineRule: holdsImage ? LineRuleType.AUTO : LineRuleType.EXACT,
  after: twips(s.paraSpacingPt),
});

export function bodyParagraph(s: WordSettings, runs: ParagraphChild[], holdsImage: boolean, extra: Partial<IParagraphOptions> = {}): Paragraph {
  return new Paragraph({ alignment: AlignmentType.JUSTIFIED, spacing: bodySpacing(s, holdsImage), children: runs, ...extra });
}

export const firstLineIndent = (s: WordSettings) =>
  s.firstLineIndentChars > 0 ? { firstLine: twips(s.bodyFontSizePt * s.firstLineIndentChars) } : undefined;

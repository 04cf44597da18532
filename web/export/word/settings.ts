// Word settings: their defaults and the units Word counts in.
import type { Submission, WordProParams } from "../settings/exportSettingsStore";

/** Every Word setting; the custom card's group holds them all. */
export type WordSettings = WordProParams;

export const WORD_DEFAULTS: WordSettings = {
  bodyFontFamily: "宋体",
  titleFontFamily: "黑体",
  bodyFontSizePt: 12,
  titleFontSizePt: 16,
  lineSpacingPt: 20,
  paraSpacingPt: 6,
  firstLineIndentChars: 2,
  pageMarginMm: 25,
  pageNumbers: true,
  headerText: "",
  footerText: "",
};

export const wordSettings = (partial: Partial<WordSettings> = {}): WordSettings => ({ ...WORD_DEFAULTS, ...partial });

/** Run sizes are counted in half-points. */
export const halfPoints = (pt: number) => Math.round(pt * 2);
/** Spacings and indents in twentieths of a point. */
export const twips = (pt: number) => Math.round(pt * 20);
export const mmTwips = (mm: number) => Math.round(mm * 56.69);

export interface WordInput {
  settings: WordSettings;
  submission?: Submission;
  wordCount?: number;
}

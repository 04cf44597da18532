// The document's styles and its two list numberings.
import { AlignmentType, LevelFormat, LineRuleType, type INumberingOptions, type IStylesOptions } from "docx";
import { halfPoints, twips, type WordSettings } from "./settings";

export const MONO_FONT = "Courier New";
export const BULLET_LIST = "bullet-list";
export const ORDERED_LIST = "ordered-list";

/** One font for Latin, East Asian and complex scripts alike, so Chinese text takes the chosen face. */
export const fontOf = (name: string) => ({ ascii: name, eastAsia: name, hAnsi: name, cs: name });

interface HeadingLook {
  size: number;
  before: number;
  after: number;
  italics?: boolean;
  bodyFont?: boolean;
}

function headingLooks(s: WordSettings): HeadingLook[] {
  const body = s.bodyFontSizePt;
  return [
    { size: s.titleFontSizePt, before: 12, after: 6 },
    { size: body * 1.17, before: 10, after: 4 },
    { size: body * 1.08, before: 8, after: 4 },
    { size: body, before: 6, after: 2, italics: true },
    { size: body, before: 6, after: 2 },
    { size: body, before: 4, after: 2, italics: true, bodyFont: true },
  ];
}

export function documentStyles(s: WordSettings): IStylesOptions {
  const headings = headingLooks(s).map((look, i) => ({
    id: `Heading${i + 1}`,
    name: `Heading ${i + 1}`,
    basedOn: "Normal",
    next: "Normal",
    quickFormat: true,
    run: {
      font: fontOf(look.bodyFont ? s.bodyFontFamily : s.titleFontFamily),
      bold: !look.bodyFont,
      italics: look.italics ?? false,
      size: halfPoints(look.size),
    },
    paragraph: { spacing: { before: twips(look.before), after: twips(look.after) }, outlineLevel: i },
  }));
  return {
    default: {
      document: {
        run: { font: fontOf(s.bodyFontFamily), size: halfPoints(s.bodyFontSizePt) },
        paragraph: {
          alignment: AlignmentType.JUSTIFIED,
          spacing: { line: twips(s.lineSpacingPt), lineRule: LineRuleType.AUTO, after: twips(s.paraSpacingPt) },
        },
      },
    },
    paragraphStyles: [
      ...headings,
      {
        id: "CodeBlock",
        name: "Code Block",
        basedOn: "Normal",
        next: "Normal",
        run: { font: fontOf(MONO_FONT), size: halfPoints(s.bodyFontSizePt * 0.9) },
        paragraph: {
          alignment: AlignmentType.LEFT,
          indent: { left: twips(12) },
          spacing: { line: twips(s.lineSpacingPt * 0.9), lineRule: LineRuleType.EXACT, after: twips(4) },
        },
      },
      {
        id: "BlockQuote",
        name: "Block Quote",
        basedOn: "Normal",
        next: "Normal",
        run: { italics: true, color: "666666" },
        paragraph: { indent: { left: twips(18) }, spacing: { after: twips(4) } },
      },
    ],
  };
}

const LEVELS = [0, 1, 2];
const levelLayout = (level: number) => ({
  alignment: AlignmentType.LEFT,
  style: { paragraph: { indent: { left: (level + 1) * 720, hanging: 360 } } },
});

export const LIST_LEVELS = LEVELS.length;

export function listNumbering(): INumberingOptions {
  return {
    config: [
      {
        reference: BULLET_LIST,
        levels: LEVELS.map((level) => ({ level, format: LevelFormat.BULLET, text: "•", ...levelLayout(level) })),
      },
      {
        reference: ORDERED_LIST,
        levels: LEVELS.map((level) => ({ level, format: LevelFormat.DECIMAL, text: `%${level + 1}.`, start: 1, ...levelLayout(level) })),
      },
    ],
  };
}

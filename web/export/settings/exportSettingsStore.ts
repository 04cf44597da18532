// exportSettingsStore: the template settings chosen in the export panel. Kept in memory only; every
// page load starts from these defaults. The bridge's exports use whatever the panel holds now.
import { create } from "zustand";
import type { CustomTheme } from "../../app/types";
import { WORD_DEFAULTS } from "../word/settings";

export type PageBreak = "h1" | "h2" | "none";
export type Align = "left" | "center" | "right";
export type CardFont = "default" | "siyuan-song" | "zhuque" | "kai" | "xiaolai" | "huiwen";

export interface WordParams {
  bodyFontSizePt: number;
  titleFontSizePt: number;
  pageNumbers: boolean;
}

export interface WordProParams {
  bodyFontFamily: string;
  titleFontFamily: string;
  bodyFontSizePt: number;
  titleFontSizePt: number;
  lineSpacingPt: number;
  paraSpacingPt: number;
  firstLineIndentChars: number;
  pageMarginMm: number;
  pageNumbers: boolean;
  headerText: string;
  footerText: string;
}

export interface LitSubmission {
  author: string;
  genre: string;
  includeWordCount: boolean;
}

export interface AcademicSubmission {
  title: string;
  author: string;
  affiliation: string;
  abstract: string;
  keywords: string;
}

export interface Submission {
  enabled: boolean;
  tab: "lit" | "academic";
  lit: LitSubmission;
  academic: AcademicSubmission;
}

export interface PdfParams {
  pageBreak: PageBreak;
  toc: boolean;
  pageNumbers: boolean;
}

export interface PdfProParams {
  theme: "warm" | "cool" | "plain";
  coverEnabled: boolean;
  authorName: string;
  headerText: string;
  footerText: string;
  pageNumbers: boolean;
  pageBreak: PageBreak;
  toc: boolean;
}

export interface HtmlParams {
  theme: "warm" | "cool" | "night";
}

export interface LongProParams {
  theme: "warm" | "cool" | "night";
  font: CardFont;
  customFont: string;
  titleAlign: Align;
  authorEnabled: boolean;
  authorName: string;
  showWordCount: boolean;
}

export interface XhsParams {
  ratio: "3:4" | "3:5";
  font: CardFont;
  theme: "default" | "dark" | "matcha" | "apricot";
  customFont: string;
  customTheme: CustomTheme | null;
  titleSize: string;
  titleAlign: Align;
  lineHeight: string;
  paraGap: string;
  indent: boolean;
  showWordCount: boolean;
  authorEnabled: boolean;
  authorName: string;
  coverEnabled: boolean;
}

export interface XhsProParams {
  ratio: "3:4" | "3:5";
  theme: "warm" | "cool" | "night";
  font: CardFont;
  customFont: string;
  lineHeight: string;
  paraGap: string;
  indent: boolean;
  coverSeal: string;
  coverKicker: string;
  footerText: string;
  authorEnabled: boolean;
  authorName: string;
  showWordCount: boolean;
}

export interface XhsCreamParams {
  ratio: "3:4" | "3:5";
  theme: "apricot" | "matcha" | "taro";
  font: CardFont;
  customFont: string;
  lineHeight: string;
  paraGap: string;
  indent: boolean;
  coverBloom: string;
  coverKicker: string;
  footerText: string;
  authorEnabled: boolean;
  authorName: string;
  showWordCount: boolean;
}

export interface ExportSettings {
  wordParams: WordParams;
  wordProParams: WordProParams;
  submission: Submission;
  pdfParams: PdfParams;
  pdfProParams: PdfProParams;
  htmlParams: HtmlParams;
  longProParams: LongProParams;
  xhsParams: XhsParams;
  xhsProParams: XhsProParams;
  xhsCreamParams: XhsCreamParams;
}

export const DEFAULT_EXPORT_SETTINGS: ExportSettings = {
  wordParams: { bodyFontSizePt: 12, titleFontSizePt: 16, pageNumbers: true },
  // No family chosen yet: the export falls back to the Word defaults' faces.
  wordProParams: { ...WORD_DEFAULTS, bodyFontFamily: "", titleFontFamily: "" },
  submission: {
    enabled: false,
    tab: "lit",
    lit: { author: "", genre: "短篇", includeWordCount: true },
    academic: { title: "", author: "", affiliation: "", abstract: "", keywords: "" },
  },
  pdfParams: { pageBreak: "h1", toc: false, pageNumbers: true },
  pdfProParams: {
    theme: "warm",
    coverEnabled: true,
    authorName: "",
    headerText: "",
    footerText: "",
    pageNumbers: true,
    pageBreak: "h1",
    toc: false,
  },
  htmlParams: { theme: "warm" },
  longProParams: {
    theme: "warm",
    font: "default",
    customFont: "",
    titleAlign: "left",
    authorEnabled: false,
    authorName: "",
    showWordCount: true,
  },
  xhsParams: {
    ratio: "3:4",
    font: "default",
    theme: "default",
    customFont: "",
    customTheme: null,
    titleSize: "80",
    titleAlign: "left",
    lineHeight: "1.8",
    paraGap: "1.2",
    indent: false,
    showWordCount: true,
    authorEnabled: false,
    authorName: "",
    coverEnabled: false,
  },
  xhsProParams: {
    ratio: "3:4",
    theme: "warm",
    font: "default",
    customFont: "",
    lineHeight: "1.8",
    paraGap: "1.2",
    indent: false,
    coverSeal: "璟",
    coverKicker: "",
    footerText: "",
    authorEnabled: false,
    authorName: "",
    showWordCount: true,
  },
  xhsCreamParams: {
    ratio: "3:4",
    theme: "apricot",
    font: "default",
    customFont: "",
    lineHeight: "1.95",
    paraGap: "0.95",
    indent: false,
    coverBloom: "❀",
    coverKicker: "",
    footerText: "",
    authorEnabled: false,
    authorName: "",
    showWordCount: true,
  },
};

/** The settings groups a card's form and renderer use. */
export type SettingsGroup = keyof ExportSettings;

export interface ExportSettingsState extends ExportSettings {
  /** Merges a partial update into one group. */
  update<G extends SettingsGroup>(group: G, patch: Partial<ExportSettings[G]>): void;
  setWordParams(patch: Partial<WordParams>): void;
  setWordProParams(patch: Partial<WordProParams>): void;
  setSubmission(patch: Partial<Submission>): void;
  setSubmissionLit(patch: Partial<LitSubmission>): void;
  setSubmissionAcademic(patch: Partial<AcademicSubmission>): void;
  setPdfParams(patch: Partial<PdfParams>): void;
  setPdfProParams(patch: Partial<PdfProParams>): void;
  setHtmlParams(patch: Partial<HtmlParams>): void;
  setLongProParams(patch: Partial<LongProParams>): void;
  setXhsParams(patch: Partial<XhsParams>): void;
  setXhsProParams(patch: Partial<XhsProParams>): void;
  setXhsCreamParams(patch: Partial<XhsCreamParams>): void;
}

export const useExportSettingsStore = create<ExportSettingsState>()((set, get) => {
  const update: ExportSettingsState["update"] = (group, patch) => set({ [group]: { ...get()[group], ...patch } });
  return {
    ...structuredClone(DEFAULT_EXPORT_SETTINGS),
    update,
    setWordParams: (patch) => update("wordParams", patch),
    setWordProParams: (patch) => update("wordProParams", patch),
    setSubmission: (patch) => update("submission", patch),
    setSubmissionLit: (patch) => update("submission", { lit: { ...get().submission.lit, ...patch } }),
    setSubmissionAcademic: (patch) => update("submission", { academic: { ...get().submission.academic, ...patch } }),
    setPdfParams: (patch) => update("pdfParams", patch),
    setPdfProParams: (patch) => update("pdfProParams", patch),
    setHtmlParams: (patch) => update("htmlParams", patch),
    setLongProParams: (patch) => update("longProParams", patch),
    setXhsParams: (patch) => update("xhsParams", patch),
    setXhsProParams: (patch) => update("xhsProParams", patch),
    setXhsCreamParams: (patch) => update("xhsCreamParams", patch),
  };
});

export const exportSettingsStore = useExportSettingsStore;

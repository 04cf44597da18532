// The Word settings each card exports with.
import type { ExportSettings } from "../settings/exportSettingsStore";
import { WORD_DEFAULTS, wordSettings, type WordSettings } from "./settings";

/** The standard card: its form shows 1.5-line spacing and no paragraph gap, so it exports those. */
export const standardCardSettings = (s: ExportSettings): WordSettings =>
  wordSettings({ ...s.wordParams, lineSpacingPt: 18, paraSpacingPt: 0 });

/** The custom card; fonts left on the preset are 宋体 and 黑体. */
export const customCardSettings = (s: ExportSettings): WordSettings =>
  wordSettings({
    ...s.wordProParams,
    bodyFontFamily: s.wordProParams.bodyFontFamily || WORD_DEFAULTS.bodyFontFamily,
    titleFontFamily: s.wordProParams.titleFontFamily || WORD_DEFAULTS.titleFontFamily,
  });

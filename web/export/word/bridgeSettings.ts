// What the automation bridge may set of a Word export. Its settings are any JSON a caller sent, so each
// key is taken only when it has the right type; the rest keep their defaults.
import { DEFAULT_EXPORT_SETTINGS, type Submission } from "../settings/exportSettingsStore";
import { wordSettings, type WordInput, type WordSettings } from "./settings";

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);
const isNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value) && value > 0;

/** Fields of `given` whose type matches the field of `base`; the others keep `base`'s value. */
function typedOver<T extends object>(base: T, given: unknown): T {
  if (!isRecord(given)) return base;
  const out = { ...base } as Record<string, unknown>;
  for (const [key, value] of Object.entries(base)) {
    if (typeof given[key] === typeof value) out[key] = given[key];
  }
  return out as T;
}

/** A submission group from outside: well-typed fields over the panel's defaults. */
function typedSubmission(given: unknown, defaults: Submission): Submission | undefined {
  if (!isRecord(given)) return undefined;
  const top = typedOver({ enabled: defaults.enabled, tab: defaults.tab }, given);
  return {
    enabled: top.enabled,
    tab: top.tab === "academic" ? "academic" : "lit",
    lit: typedOver(defaults.lit, given.lit),
    academic: typedOver(defaults.academic, given.academic),
  };
}

/**
 * The bridge's settings for a Word export: only a numeric `titleFontSizePt` and `bodyFontSizePt` and a
 * boolean `pageNumbers` are taken, each on its own, so one mistyped key does not void the others.
 */
export function bridgeWordInput(given: unknown): WordInput {
  const settings: Partial<WordSettings> = {};
  const record = isRecord(given) ? given : {};
  if (isNumber(record.titleFontSizePt)) settings.titleFontSizePt = record.titleFontSizePt;
  if (isNumber(record.bodyFontSizePt)) settings.bodyFontSizePt = record.bodyFontSizePt;
  if (typeof record.pageNumbers === "boolean") settings.pageNumbers = record.pageNumbers;
  return { settings: wordSettings(settings), submission: typedSubmission(record.submission, DEFAULT_EXPORT_SETTINGS.submission) };
}

// Reading the stored display settings and applying them to the root element.
import { normalizeHex } from "../settings/colors";
import { applyFontStack, contentFontStack, uiFontStack } from "../settings/fonts";
import { CUSTOM_COLOR_KEYS, CUSTOM_FALLBACK, DEFAULT_MAIN_COLOR, THEME_PROPERTIES, customThemeProperties } from "../settings/themes";
import type { CustomTheme, DisplaySettings } from "./types";

export const DEFAULT_DISPLAY: DisplaySettings = {
  theme: "default",
  fontFamily: "default",
  fontSize: 16,
  uiFontFamily: "default",
  editorWidth: 900,
  lineHeight: 1.8,
  paraSpacing: 1,
  headingAlign: "left",
  indent: false,
  markdownInput: false,
  vaultView: "list",
  vaultSort: "recent",
  customTheme: null,
  customMainColor: DEFAULT_MAIN_COLOR,
  customMode: "light",
  customFont: "",
  customUiFont: "",
  customFontMemo: "",
};

function oneOf<T>(value: unknown, allowed: readonly T[], fallback: T): T {
  return allowed.includes(value as T) ? (value as T) : fallback;
}

/** A set of six valid colours, written `#RRGGBB` (a stored `abc` would not work as a CSS value). */
function validCustomTheme(value: unknown): CustomTheme | null {
  if (!value || typeof value !== "object" || Array.isArray(value)) return null;
  const record = value as Record<string, unknown>;
  const colors = CUSTOM_COLOR_KEYS.map((k) => normalizeHex(record[k]));
  if (colors.some((c) => c === null)) return null;
  return Object.fromEntries(CUSTOM_COLOR_KEYS.map((k, i) => [k, colors[i]])) as unknown as CustomTheme;
}

const text = (value: unknown, fallback: string) => (typeof value === "string" ? value : fallback);

/** Every key checked against its value set; anything invalid or missing takes its default. */
export function normalizeDisplaySettings(raw: Record<string, unknown>): DisplaySettings {
  const d = DEFAULT_DISPLAY;
  const customFont = text(raw.customFont, d.customFont);
  return {
    theme: oneOf(raw.theme, ["default", "matcha", "apricot", "dark", "custom"] as const, d.theme),
    fontFamily: oneOf(raw.fontFamily, ["default", "siyuan-song", "kai", "xiaolai", "huiwen"] as const, d.fontFamily),
    fontSize: oneOf(raw.fontSize, [16, 18, 20] as const, d.fontSize),
    uiFontFamily: oneOf(raw.uiFontFamily, ["default", "siyuan-song", "kai"] as const, d.uiFontFamily),
    editorWidth: oneOf(raw.editorWidth, [720, 900, 1080] as const, d.editorWidth),
    lineHeight: oneOf(raw.lineHeight, [1.5, 1.8, 2.2] as const, d.lineHeight),
    paraSpacing: oneOf(raw.paraSpacing, [0.5, 1, 1.5] as const, d.paraSpacing),
    headingAlign: oneOf(raw.headingAlign, ["left", "h1-center", "all-center"] as const, d.headingAlign),
    indent: oneOf(raw.indent, [true, false] as const, d.indent),
    markdownInput: oneOf(raw.markdownInput, [true, false] as const, d.markdownInput),
    vaultView: oneOf(raw.vaultView, ["list", "grid"] as const, d.vaultView),
    vaultSort: oneOf(raw.vaultSort, ["recent", "name", "added"] as const, d.vaultSort),
    customTheme: validCustomTheme(raw.customTheme),
    customMainColor: normalizeHex(raw.customMainColor) ?? d.customMainColor,
    customMode: raw.customMode === "dark" ? "dark" : "light",
    customFont,
    customUiFont: text(raw.customUiFont, d.customUiFont),
    customFontMemo: text(raw.customFontMemo, customFont),
  };
}

/** A preset clears every inline theme property first, so its own colours show unaltered. */
export function applyTheme(theme: DisplaySettings["theme"], custom: CustomTheme | null, root = document.documentElement): void {
  for (const prop of THEME_PROPERTIES) root.style.removeProperty(prop);
  if (theme === "default" || theme === "custom") root.removeAttribute("data-theme");
  else root.setAttribute("data-theme", theme);
  if (theme === "custom") {
    for (const [prop, value] of Object.entries(customThemeProperties(custom ?? CUSTOM_FALLBACK))) {
      root.style.setProperty(prop, value);
    }
  }
}

export function applyHeadingAlign(align: DisplaySettings["headingAlign"], root = document.documentElement): void {
  if (align === "left") root.removeAttribute("data-heading-align");
  else root.setAttribute("data-heading-align", align);
}

export function applyFontSize(size: DisplaySettings["fontSize"], root = document.documentElement): void {
  root.style.setProperty("--font-size-content", `${size}px`);
}

export function applyEditorWidth(width: DisplaySettings["editorWidth"], root = document.documentElement): void {
  root.style.setProperty("--editor-max-w", `${width}px`);
}

export function applyLineHeight(value: DisplaySettings["lineHeight"], root = document.documentElement): void {
  root.style.setProperty("--line-height-content", String(value));
}

export function applyParaSpacing(value: DisplaySettings["paraSpacing"], root = document.documentElement): void {
  root.style.setProperty("--para-spacing", `${value}em`);
}

/** Applies every value of the record, in the order that keeps the first paint steady. */
export async function applyDisplaySettings(s: DisplaySettings): Promise<void> {
  applyFontSize(s.fontSize);
  applyTheme(s.theme, s.customTheme);
  applyEditorWidth(s.editorWidth);
  applyLineHeight(s.lineHeight);
  applyParaSpacing(s.paraSpacing);
  applyHeadingAlign(s.headingAlign);
  await Promise.all([applyFontStack("--font-content", contentFontStack(s)), applyFontStack("--font-ui", uiFontStack(s))]);
}

// The colour themes: preset labels and dots, the custom theme's properties from six colours, and
// deriving those six colours from one main colour and a tone.
import type { CustomTheme, ThemeName } from "../app/types";
import { contrastRatio, hexToHsl, hslToHex, mixColors, normalizeHex, relativeLuminance, withAlpha } from "./colors";

export type PresetTheme = Exclude<ThemeName, "custom">;
export type ThemeMode = "light" | "dark";

export const THEME_LABELS: Record<ThemeName, string> = {
  default: "云霜",
  dark: "黑芝",
  matcha: "薄荷",
  apricot: "桃露",
  custom: "自设",
};

/** The presets in the order both pickers show them, with the dialog's swatch and the popover's dot. */
export const PRESET_THEMES: { name: PresetTheme; swatch: string; dot: string }[] = [
  { name: "default", swatch: "#90908A", dot: "#4A4A44" },
  { name: "dark", swatch: "#3C3B37", dot: "#A8A6A0" },
  { name: "matcha", swatch: "#9DB8A8", dot: "#4A5A52" },
  { name: "apricot", swatch: "#CBA898", dot: "#6E5048" },
];

export const CUSTOM_COLOR_KEYS = ["workspace", "card", "text1", "text2", "text3", "accent"] as const;

export const CUSTOM_COLOR_LABELS: Record<keyof CustomTheme, string> = {
  workspace: "底色",
  card: "卡片",
  text1: "正文",
  text2: "次文",
  text3: "辅助",
  accent: "强调色",
};

/** Used when the theme is `custom` but no set is stored. */
export const CUSTOM_FALLBACK: CustomTheme = {
  workspace: "#EFEFEE",
  card: "#FAFAF9",
  text1: "#4A4A44",
  text2: "#666660",
  text3: "#94948C",
  accent: "#90908A",
};

export const DEFAULT_MAIN_COLOR = "#90908A";

export const MAIN_COLOR_SWATCHES = [
  "#90908A", "#9DB8A8", "#CBA898", "#5F7A6E", "#6E8CA0", "#8A7CA8", "#B08A6E", "#A86E72", "#7E8C6E",
  "#586B7A", "#A89A6E", "#79A878", "#9A7CA0", "#B07C7C", "#94A06E", "#7274B0", "#B07C9A",
];

export const THEME_PROPERTIES = [
  "--workspace", "--card", "--card-hover", "--pill-active", "--pill-text", "--text-1", "--text-2", "--text-3",
  "--divider", "--shadow-card", "--shadow-card-hover", "--shadow-window", "--accent", "--titlebar", "--surface",
  "--seam", "--rule", "--hover", "--sel", "--faint", "--shadow-pop",
] as const;

export type ThemeProperty = (typeof THEME_PROPERTIES)[number];

/** The twenty-one inline properties of a custom theme. */
export function customThemeProperties(c: CustomTheme): Record<ThemeProperty, string> {
  // Seams and hovers are drawn in white ink on dark workspaces, in the text colour on light ones.
  const ink = relativeLuminance(c.workspace) < 0.4 ? "#FFFFFF" : c.text1;
  return {
    "--workspace": c.workspace,
    "--card": c.card,
    "--card-hover": mixColors(c.card, c.text1, 0.08),
    "--pill-active": c.text1,
    "--pill-text": c.card,
    "--text-1": c.text1,
    "--text-2": c.text2,
    "--text-3": c.text3,
    "--divider": withAlpha(c.text1, 0.1),
    "--shadow-card": "0 1px 2px rgba(0,0,0,0.05), 0 6px 18px rgba(0,0,0,0.07)",
    "--shadow-card-hover": "0 4px 6px rgba(0,0,0,0.07), 0 12px 32px rgba(0,0,0,0.12)",
    "--shadow-window": "0 24px 60px rgba(0,0,0,0.20)",
    "--accent": c.accent,
    "--titlebar": mixColors(c.workspace, c.text1, 0.06),
    "--surface": c.card,
    "--seam": withAlpha(ink, 0.06),
    "--rule": withAlpha(ink, 0.08),
    "--hover": withAlpha(ink, 0.045),
    "--sel": withAlpha(ink, 0.075),
    "--faint": mixColors(c.text3, c.workspace, 0.37),
    "--shadow-pop": "0 8px 28px rgba(0,0,0,0.16), 0 2px 6px rgba(0,0,0,0.09)",
  };
}

const LIGHT_TEXT_STEPS = [0.28, 0.25, 0.22, 0.19, 0.16, 0.13];
const DARK_TEXT_STEPS = [0.72, 0.75, 0.78, 0.81, 0.84, 0.87, 0.9, 0.93];
export const MIN_TEXT_CONTRAST = 6;

/** The first lightness whose colour reads against `workspace`, else the last one tried. */
function readableText(h: number, s: number, steps: number[], workspace: string): string {
  for (const l of steps) {
    const color = hslToHex(h, s, l);
    if (contrastRatio(color, workspace) >= MIN_TEXT_CONTRAST) return color;
  }
  return hslToHex(h, s, steps[steps.length - 1]);
}

/** Six theme colours from a main colour (an invalid one counts as the default) and a tone. */
export function deriveCustomTheme(mainColor: string, mode: ThemeMode): CustomTheme {
  const main = normalizeHex(mainColor) ?? DEFAULT_MAIN_COLOR;
  const { h, s: saturation } = hexToHsl(main);
  const s = Math.min(0.18, 0.06 + 0.12 * saturation);
  if (mode === "dark") {
    const workspace = hslToHex(h, s, 0.1);
    return {
      workspace,
      card: hslToHex(h, s, 0.135),
      text1: readableText(h, 0.6 * s, DARK_TEXT_STEPS, workspace),
      text2: hslToHex(h, 0.5 * s, 0.56),
      text3: hslToHex(h, 0.45 * s, 0.44),
      accent: main,
    };
  }
  const workspace = hslToHex(h, s, 0.94);
  return {
    workspace,
    card: hslToHex(h, 0.7 * s, 0.98),
    text1: readableText(h, s, LIGHT_TEXT_STEPS, workspace),
    text2: hslToHex(h, 0.9 * s, 0.42),
    text3: hslToHex(h, 0.8 * s, 0.56),
    accent: main,
  };
}

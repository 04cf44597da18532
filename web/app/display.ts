// Reading the stored display settings and applying them to the root element.
import type { CustomTheme, DisplaySettings, FontFamily } from "./types";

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
  customMainColor: "#90908A",
  customMode: "light",
  customFont: "",
  customUiFont: "",
  customFontMemo: "",
};

export const FONT_PRESETS: Record<FontFamily, { label: string; stack: string }> = {
  default: { label: "默认", stack: "'Noto Sans SC', 'PingFang SC', system-ui, sans-serif" },
  "siyuan-song": { label: "思源宋体", stack: "'Source Han Serif SC', Georgia, serif" },
  kai: { label: "朱雀仿宋", stack: "'Zhuque Fangsong', serif" },
  xiaolai: { label: "小赖字体", stack: "'Xiaolai SC', serif" },
  huiwen: { label: "汇文明朝", stack: "'Huiwen Mincho', serif" },
};

export const THEME_LABELS: Record<DisplaySettings["theme"], string> = {
  default: "云霜",
  dark: "黑芝",
  matcha: "薄荷",
  apricot: "桃露",
  custom: "自设",
};

export const CUSTOM_FALLBACK: CustomTheme = {
  workspace: "#EFEFEE",
  card: "#FAFAF9",
  text1: "#4A4A44",
  text2: "#666660",
  text3: "#94948C",
  accent: "#90908A",
};

/** Six RGB hex digits without `#`, or null when the text is not a colour. */
export function parseHex(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const digits = value.trim().replace(/^#/, "");
  if (/^[0-9a-fA-F]{3}$/.test(digits)) return digits.replace(/./g, (c) => c + c);
  if (/^[0-9a-fA-F]{6}$/.test(digits)) return digits;
  return null;
}

function oneOf<T>(value: unknown, allowed: readonly T[], fallback: T): T {
  return allowed.includes(value as T) ? (value as T) : fallback;
}

function validCustomTheme(value: unknown): CustomTheme | null {
  if (!value || typeof value !== "object") return null;
  const record = value as Record<string, unknown>;
  const keys: (keyof CustomTheme)[] = ["workspace", "card", "text1", "text2", "text3", "accent"];
  if (!keys.every((k) => parseHex(record[k]) !== null)) return null;
  return Object.fromEntries(keys.map((k) => [k, record[k] as string])) as unknown as CustomTheme;
}

/** Every key checked against its value set; anything invalid or missing takes its default. */
export function normalizeDisplaySettings(raw: Record<string, unknown>): DisplaySettings {
  const d = DEFAULT_DISPLAY;
  const customFont = typeof raw.customFont === "string" ? raw.customFont : d.customFont;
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
    customMainColor: parseHex(raw.customMainColor) !== null ? (raw.customMainColor as string) : d.customMainColor,
    customMode: raw.customMode === "dark" ? "dark" : "light",
    customFont,
    customUiFont: typeof raw.customUiFont === "string" ? raw.customUiFont : d.customUiFont,
    customFontMemo: typeof raw.customFontMemo === "string" ? raw.customFontMemo : customFont,
  };
}

export function contentFontStack(s: Pick<DisplaySettings, "customFont" | "fontFamily">): string {
  return s.customFont ? `"${s.customFont}", system-ui, sans-serif` : FONT_PRESETS[s.fontFamily].stack;
}

export function uiFontStack(s: Pick<DisplaySettings, "customUiFont" | "uiFontFamily">): string {
  return s.customUiFont ? `"${s.customUiFont}", system-ui, sans-serif` : FONT_PRESETS[s.uiFontFamily].stack;
}

type Rgb = [number, number, number];

function rgb(hex: string): Rgb {
  const digits = parseHex(hex) ?? "000000";
  return [0, 2, 4].map((i) => parseInt(digits.slice(i, i + 2), 16)) as Rgb;
}

function toHex([r, g, b]: Rgb): string {
  return `#${[r, g, b].map((c) => c.toString(16).padStart(2, "0")).join("").toUpperCase()}`;
}

/** Moves each channel of `from` toward `to` by `amount`, rounded and clamped. */
export function mixColors(from: string, to: string, amount: number): string {
  const a = rgb(from);
  const b = rgb(to);
  return toHex(a.map((c, i) => Math.min(255, Math.max(0, Math.round(c + (b[i] - c) * amount)))) as Rgb);
}

export function relativeLuminance(hex: string): number {
  const [r, g, b] = rgb(hex).map((c) => {
    const s = c / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

function withAlpha(hex: string, alpha: number): string {
  const [r, g, b] = rgb(hex);
  return `rgba(${r},${g},${b},${alpha})`;
}

export const THEME_PROPERTIES = [
  "--workspace", "--card", "--card-hover", "--pill-active", "--pill-text", "--text-1", "--text-2", "--text-3",
  "--divider", "--shadow-card", "--shadow-card-hover", "--shadow-window", "--accent", "--titlebar", "--surface",
  "--seam", "--rule", "--hover", "--sel", "--faint", "--shadow-pop",
] as const;

/** The twenty-one inline properties of a custom theme. */
export function customThemeProperties(c: CustomTheme): Record<(typeof THEME_PROPERTIES)[number], string> {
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

/** Loads the stack's first family before switching to it, so text does not flash in a fallback face. */
export async function applyFontStack(property: "--font-content" | "--font-ui", stack: string): Promise<void> {
  const first = /^\s*(['"])(.+?)\1/.exec(stack);
  if (first && typeof document !== "undefined" && document.fonts) {
    try {
      await document.fonts.load(`400 18px "${first[2]}"`);
    } catch {
      /* the fallback face is used */
    }
  }
  document.documentElement.style.setProperty(property, stack);
}

/** Applies every value of the record, in the order that keeps the first paint steady. */
export async function applyDisplaySettings(s: DisplaySettings): Promise<void> {
  const root = document.documentElement;
  root.style.setProperty("--font-size-content", `${s.fontSize}px`);
  applyTheme(s.theme, s.customTheme);
  root.style.setProperty("--editor-max-w", `${s.editorWidth}px`);
  root.style.setProperty("--line-height-content", String(s.lineHeight));
  root.style.setProperty("--para-spacing", `${s.paraSpacing}em`);
  applyHeadingAlign(s.headingAlign);
  await Promise.all([applyFontStack("--font-content", contentFontStack(s)), applyFontStack("--font-ui", uiFontStack(s))]);
}

// Colour arithmetic of the themes: hex parsing, channel mixes, WCAG luminance and contrast, HSL.

export type Rgb = [number, number, number];

/** Six RGB hex digits without `#`, or null when the text is not a colour (`abc` counts as `aabbcc`). */
export function parseHex(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const digits = value.trim().replace(/^#/, "");
  if (/^[0-9a-fA-F]{3}$/.test(digits)) return digits.replace(/./g, (c) => c + c);
  if (/^[0-9a-fA-F]{6}$/.test(digits)) return digits;
  return null;
}

/** The colour written the way the page writes colours (`#RRGGBB`), or null when it is not one. */
export function normalizeHex(value: unknown): string | null {
  const digits = parseHex(value);
  return digits === null ? null : `#${digits.toUpperCase()}`;
}

export function hexToRgb(hex: string): Rgb {
  const digits = parseHex(hex) ?? "000000";
  return [0, 2, 4].map((i) => parseInt(digits.slice(i, i + 2), 16)) as Rgb;
}

const channel = (c: number) => Math.min(255, Math.max(0, Math.round(c)));

export function rgbToHex(rgb: Rgb): string {
  return `#${rgb.map((c) => channel(c).toString(16).padStart(2, "0")).join("").toUpperCase()}`;
}

/** Moves each channel of `from` toward `to` by `amount`, rounded and clamped. */
export function mixColors(from: string, to: string, amount: number): string {
  const a = hexToRgb(from);
  const b = hexToRgb(to);
  return rgbToHex(a.map((c, i) => c + (b[i] - c) * amount) as Rgb);
}

export function withAlpha(hex: string, alpha: number): string {
  const [r, g, b] = hexToRgb(hex);
  return `rgba(${r},${g},${b},${alpha})`;
}

/** WCAG 2 relative luminance (sRGB channels linearised with the 0.03928 threshold). */
export function relativeLuminance(hex: string): number {
  const [r, g, b] = hexToRgb(hex).map((c) => {
    const s = c / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

export function contrastRatio(a: string, b: string): number {
  const [hi, lo] = [relativeLuminance(a), relativeLuminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

/** Hue in degrees, saturation and lightness in 0..1. */
export function hexToHsl(hex: string): { h: number; s: number; l: number } {
  const [r, g, b] = hexToRgb(hex).map((c) => c / 255);
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  const d = max - min;
  if (d === 0) return { h: 0, s: 0, l };
  const s = d / (1 - Math.abs(2 * l - 1));
  let h: number;
  if (max === r) h = ((g - b) / d) % 6;
  else if (max === g) h = (b - r) / d + 2;
  else h = (r - g) / d + 4;
  h *= 60;
  if (h < 0) h += 360;
  return { h, s, l };
}

export function hslToHex(h: number, s: number, l: number): string {
  const c = (1 - Math.abs(2 * l - 1)) * s;
  const x = c * (1 - Math.abs(((h / 60) % 2) - 1));
  const m = l - c / 2;
  const sector = Math.floor((((h % 360) + 360) % 360) / 60);
  const [r, g, b] = [
    [c, x, 0],
    [x, c, 0],
    [0, c, x],
    [0, x, c],
    [x, 0, c],
    [c, 0, x],
  ][sector];
  return rgbToHex([(r + m) * 255, (g + m) * 255, (b + m) * 255]);
}

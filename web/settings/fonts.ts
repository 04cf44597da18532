// Font presets, the stacks they give, and loading a family before the page switches to it.
import faceManifest from "../fonts/faces.json";
import type { DisplaySettings, FontFamily, UiFontFamily } from "../app/types";

// Three of the families the presets were drawn for cannot ship with the program (no package carries
// them under a licence that allows it); their presets use the closest open face and say which.
export const FONT_PRESETS: Record<FontFamily, { label: string; stack: string }> = {
  default: { label: "默认", stack: "'Noto Sans SC', 'PingFang SC', system-ui, sans-serif" },
  "siyuan-song": { label: "思源宋体", stack: "'Source Han Serif SC', Georgia, serif" },
  kai: { label: "文鼎PL中楷", stack: "'AR PL UKai CN', serif" },
  xiaolai: { label: "霞鹜文楷", stack: "'LXGW WenKai', serif" },
  huiwen: { label: "文鼎PL细上海宋", stack: "'AR PL UMing CN', serif" },
};

/** The first family of the stylesheet's serif stack (`--font-serif`). */
export const SERIF_FAMILY = "Noto Serif SC";

export const CONTENT_FONT_KEYS: FontFamily[] = ["default", "siyuan-song", "kai", "xiaolai", "huiwen"];
export const UI_FONT_KEYS: UiFontFamily[] = ["default", "siyuan-song", "kai"];

/** A family name as a CSS string. */
export function quoteFamily(name: string): string {
  return `"${name.replace(/["\\]/g, "\\$&")}"`;
}

export function customFontStack(name: string): string {
  return `${quoteFamily(name)}, system-ui, sans-serif`;
}

export function contentFontStack(s: Pick<DisplaySettings, "customFont" | "fontFamily">): string {
  return s.customFont ? customFontStack(s.customFont) : FONT_PRESETS[s.fontFamily].stack;
}

export function uiFontStack(s: Pick<DisplaySettings, "customUiFont" | "uiFontFamily">): string {
  return s.customUiFont ? customFontStack(s.customUiFont) : FONT_PRESETS[s.uiFontFamily].stack;
}

/** The stack's first family when it is written quoted, else null. */
export function firstQuotedFamily(stack: string): string | null {
  const match = /^\s*(['"])((?:\\.|(?!\1).)*)\1/.exec(stack);
  return match ? match[2].replace(/\\(.)/g, "$1") : null;
}

const SHIPPED_FACES = new Map(faceManifest.faces.map((f) => [f.family, f.id]));

export function isShippedFamily(family: string): boolean {
  return SHIPPED_FACES.has(family);
}

const attached = new Map<string, Promise<boolean>>();

/**
 * Adds the stylesheet that declares a served face, once per page life. The faces are declared only
 * when a setting uses them, so that start-up reads none of their (large) range tables.
 */
export function attachFaceStylesheet(family: string): Promise<boolean> {
  const id = SHIPPED_FACES.get(family);
  if (!id || typeof document === "undefined") return Promise.resolve(true);
  let pending = attached.get(id);
  if (!pending) {
    pending = new Promise<boolean>((resolve) => {
      const link = document.createElement("link");
      link.rel = "stylesheet";
      link.href = `/fonts/${id}.css`;
      link.dataset.fontFace = id;
      link.onload = () => resolve(true);
      link.onerror = () => {
        link.remove();
        attached.delete(id);
        resolve(false);
      };
      document.head.appendChild(link);
    });
    attached.set(id, pending);
  }
  return pending;
}

// Characters whose ranges are fetched before the switch: Latin and the most common Chinese ones.
const SAMPLE_TEXT = "Aa 中文的一是在不了有和人这";

/**
 * Loads the family (regular weight, 18 px) so text does not flash in a fallback face. Resolves false
 * only when a face served with the program could not be loaded.
 */
export async function loadFamily(family: string): Promise<boolean> {
  // A family not served with the program is the system's: it has no face to fetch, and asking the
  // font set would only delay the first screen.
  if (!isShippedFamily(family)) return true;
  const declared = await attachFaceStylesheet(family);
  if (typeof document === "undefined" || !document.fonts) return declared;
  try {
    const faces = await document.fonts.load(`400 18px ${quoteFamily(family)}`, SAMPLE_TEXT);
    return declared && faces.length > 0;
  } catch {
    return false;
  }
}

const latestRequest = new Map<string, number>();

/**
 * Switches a font property to the stack once its first family has loaded (a face that fails to load
 * leaves the stack's fallbacks). Of quick successive choices only the last one is applied.
 */
export async function applyFontStack(property: "--font-content" | "--font-ui", stack: string): Promise<boolean> {
  const request = (latestRequest.get(property) ?? 0) + 1;
  latestRequest.set(property, request);
  const family = firstQuotedFamily(stack);
  const loaded = family ? await loadFamily(family) : true;
  if (latestRequest.get(property) === request) document.documentElement.style.setProperty(property, stack);
  return loaded;
}

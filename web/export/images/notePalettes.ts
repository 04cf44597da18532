// The palettes of the xhs-note cards, in the tokens the standard palettes use.
import { withAlpha } from "../../settings/colors";
import type { StandardPalette } from "../render/theme";

export type NotePaletteName = "apricot" | "matcha" | "taro";

export const NOTE_PALETTES: Record<NotePaletteName, StandardPalette> = {
  apricot: {
    paper: "#FBF6EE",
    surface: "#FFFDF9",
    surface2: "#F3E9DC",
    ink1: "#4A4039",
    ink2: "#7A6E63",
    ink3: "#A89A8C",
    accent: "#C98A7A",
    accent2: "#E0B97D",
    mark: withAlpha("#E0B97D", 0.5),
    hairline: "rgba(74,64,57,0.14)",
    codeBg: "#3A332E",
    codeText: "#F0E7DA",
    shadow: "0 6px 24px rgba(201,138,122,.14)",
    shadowSm: "0 2px 8px rgba(201,138,122,.10)",
  },
  matcha: {
    paper: "#F2F4EC",
    surface: "#FBFCF6",
    surface2: "#E5EAD9",
    ink1: "#3E443A",
    ink2: "#6A7263",
    ink3: "#9AA28E",
    accent: "#8AA582",
    accent2: "#CFC6A8",
    mark: withAlpha("#CFC6A8", 0.55),
    hairline: "rgba(62,68,58,0.14)",
    codeBg: "#333A30",
    codeText: "#E9EFE0",
    shadow: "0 6px 24px rgba(138,165,130,.14)",
    shadowSm: "0 2px 8px rgba(138,165,130,.10)",
  },
  taro: {
    paper: "#F4EDE6",
    surface: "#FCF7F2",
    surface2: "#EBDED3",
    ink1: "#4A3F3C",
    ink2: "#7C6D68",
    ink3: "#AC9A91",
    accent: "#C58CA0",
    accent2: "#D7A66B",
    mark: withAlpha("#D7A66B", 0.5),
    hairline: "rgba(74,63,60,0.14)",
    codeBg: "#3C332F",
    codeText: "#F1E8DF",
    shadow: "0 6px 24px rgba(197,140,160,.14)",
    shadowSm: "0 2px 8px rgba(197,140,160,.10)",
  },
};

export function notePalette(name: string): StandardPalette {
  return NOTE_PALETTES[name as NotePaletteName] ?? NOTE_PALETTES.apricot;
}

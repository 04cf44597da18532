// Colours of exported pages: the editor's current theme, and the fixed palettes of the standard
// templates.

export interface ThemeTokens {
  workspace: string;
  card: string;
  cardHover: string;
  text1: string;
  text2: string;
  text3: string;
  divider: string;
  accent: string;
}

const THEME_VARIABLES: [keyof ThemeTokens, string, string][] = [
  ["workspace", "--workspace", "#EFEFEE"],
  ["card", "--card", "#FAFAF9"],
  ["cardHover", "--card-hover", "#E8E8E6"],
  ["text1", "--text-1", "#4A4A44"],
  ["text2", "--text-2", "#666660"],
  ["text3", "--text-3", "#94948C"],
  ["divider", "--divider", "rgba(74,74,68,0.10)"],
  ["accent", "--accent", "#90908A"],
];

/** The page's theme colours as the display settings left them on the root element. */
export function readThemeTokens(): ThemeTokens {
  const style = typeof document !== "undefined" ? getComputedStyle(document.documentElement) : null;
  const tokens = {} as ThemeTokens;
  for (const [key, variable, fallback] of THEME_VARIABLES) {
    tokens[key] = style?.getPropertyValue(variable).trim() || fallback;
  }
  return tokens;
}

export type StandardPaletteName = "warm" | "cool" | "night";

export interface StandardPalette {
  paper: string;
  surface: string;
  surface2: string;
  ink1: string;
  ink2: string;
  ink3: string;
  accent: string;
  accent2: string;
  mark: string;
  hairline: string;
  codeBg: string;
  codeText: string;
  shadow: string;
  shadowSm: string;
}

const mix = (color: string, percent: number) => `color-mix(in srgb, ${color} ${percent}%, transparent)`;

export const STANDARD_PALETTES: Record<StandardPaletteName, StandardPalette> = {
  warm: {
    paper: "#F4EFE6",
    surface: "#FBF8F1",
    surface2: "#EFE7D8",
    ink1: "#2E2A24",
    ink2: "#5A5248",
    ink3: "#8A7F6F",
    accent: "#9A5B34",
    accent2: "#B98A4E",
    mark: mix("#B98A4E", 45),
    hairline: "rgba(46,42,36,0.12)",
    codeBg: "#2B2722",
    codeText: "#E8E0D2",
    shadow: "0 6px 24px rgba(46,42,36,.12)",
    shadowSm: "0 1px 2px rgba(46,42,36,.04)",
  },
  cool: {
    paper: "#ECEEF0",
    surface: "#F7F9FA",
    surface2: "#DFE4E8",
    ink1: "#23292E",
    ink2: "#4B555C",
    ink3: "#7C868D",
    accent: "#3A6E7A",
    accent2: "#6E94A0",
    mark: mix("#6E94A0", 45),
    hairline: "rgba(35,41,46,0.12)",
    codeBg: "#222A2E",
    codeText: "#DCE4E6",
    shadow: "0 6px 24px rgba(35,41,46,.12)",
    shadowSm: "0 1px 2px rgba(35,41,46,.05)",
  },
  night: {
    paper: "#1C1A17",
    surface: "#262320",
    surface2: "#322E29",
    ink1: "#E9E3D8",
    ink2: "#BDB4A6",
    ink3: "#8A8174",
    accent: "#D8A86A",
    accent2: "#B98A4E",
    mark: mix("#D8A86A", 60),
    hairline: "rgba(233,227,216,0.13)",
    codeBg: "#100E0C",
    codeText: "#E0D8C8",
    shadow: "0 8px 28px rgba(0,0,0,.45)",
    shadowSm: "0 1px 2px rgba(0,0,0,.3)",
  },
};

export function standardPalette(name: string): StandardPalette {
  return STANDARD_PALETTES[name as StandardPaletteName] ?? STANDARD_PALETTES.warm;
}

// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { DEFAULT_DISPLAY, applyTheme, normalizeDisplaySettings } from "../../app/display";
import { contrastRatio, hexToHsl, hslToHex, mixColors } from "../../settings/colors";
import { MIN_TEXT_CONTRAST, THEME_PROPERTIES, customThemeProperties, deriveCustomTheme } from "../../settings/themes";

const stored = { workspace: "#EFEFEE", card: "#FAFAF9", text1: "#4A4A44", text2: "#666660", text3: "#94948C", accent: "#90908A" };

describe("loading display settings", () => {
  it.each<[string, Record<string, unknown>, Partial<typeof DEFAULT_DISPLAY>]>([
    ["a font size outside the set", { fontSize: 17 }, { fontSize: 16 }],
    ["an unknown theme", { theme: "neon" }, { theme: "default" }],
    ["a number given as text", { editorWidth: "1080" }, { editorWidth: 900 }],
    ["a line height close to but not in the set", { lineHeight: 1.80001 }, { lineHeight: 1.8 }],
    ["valid values", { theme: "dark", lineHeight: 2.2, paraSpacing: 0.5, indent: true }, { theme: "dark", lineHeight: 2.2, paraSpacing: 0.5, indent: true }],
    ["a custom theme with one bad colour", { customTheme: { ...stored, accent: "#zzz" } }, { customTheme: null }],
    ["a custom theme missing a colour", { customTheme: { ...stored, text3: undefined } }, { customTheme: null }],
    ["a custom theme in short and bare hex", { customTheme: { ...stored, workspace: "fff", card: " #abc " } }, { customTheme: { ...stored, workspace: "#FFFFFF", card: "#AABBCC" } }],
    ["an invalid main colour", { customMainColor: "12345" }, { customMainColor: "#90908A" }],
    ["a main colour without #", { customMainColor: "9db8a8" }, { customMainColor: "#9DB8A8" }],
    ["a tone other than exactly dark", { customMode: "Dark" }, { customMode: "light" }],
    ["a font name that is not text", { customFont: 12, customUiFont: null }, { customFont: "", customUiFont: "" }],
    ["a missing memo", { customFont: "楷体" }, { customFont: "楷体", customFontMemo: "楷体" }],
    ["a memo of its own", { customFont: "", customFontMemo: "宋体" }, { customFont: "", customFontMemo: "宋体" }],
  ])("takes the default for %s", (_name, raw, expected) => {
    expect(normalizeDisplaySettings(raw)).toMatchObject(expected);
  });

  it("fills every missing key with its default", () => {
    expect(normalizeDisplaySettings({})).toEqual(DEFAULT_DISPLAY);
  });
});

describe("custom theme properties", () => {
  it("sets all twenty-one properties from the six colours", () => {
    const props = customThemeProperties(stored);
    expect(Object.keys(props).sort()).toEqual([...THEME_PROPERTIES].sort());
    expect(props).toEqual({
      "--workspace": "#EFEFEE",
      "--card": "#FAFAF9",
      "--card-hover": "#ECECEB",
      "--pill-active": "#4A4A44",
      "--pill-text": "#FAFAF9",
      "--text-1": "#4A4A44",
      "--text-2": "#666660",
      "--text-3": "#94948C",
      "--divider": "rgba(74,74,68,0.1)",
      "--shadow-card": "0 1px 2px rgba(0,0,0,0.05), 0 6px 18px rgba(0,0,0,0.07)",
      "--shadow-card-hover": "0 4px 6px rgba(0,0,0,0.07), 0 12px 32px rgba(0,0,0,0.12)",
      "--shadow-window": "0 24px 60px rgba(0,0,0,0.20)",
      "--accent": "#90908A",
      "--titlebar": "#E5E5E4",
      "--surface": "#FAFAF9",
      "--seam": "rgba(74,74,68,0.06)",
      "--rule": "rgba(74,74,68,0.08)",
      "--hover": "rgba(74,74,68,0.045)",
      "--sel": "rgba(74,74,68,0.075)",
      "--faint": "#B6B6B0",
      "--shadow-pop": "0 8px 28px rgba(0,0,0,0.16), 0 2px 6px rgba(0,0,0,0.09)",
    });
  });

  it("draws seams in white ink on a dark workspace", () => {
    const dark = customThemeProperties({ workspace: "#1A1A18", card: "#232220", text1: "#ACACAC", text2: "#8B8983", text3: "#6E6C66", accent: "#E8E6E0" });
    expect([dark["--seam"], dark["--rule"], dark["--hover"], dark["--sel"]]).toEqual([
      "rgba(255,255,255,0.06)",
      "rgba(255,255,255,0.08)",
      "rgba(255,255,255,0.045)",
      "rgba(255,255,255,0.075)",
    ]);
    expect(dark["--divider"]).toBe("rgba(172,172,172,0.1)");
  });

  it("mixes channel by channel, rounded and clamped", () => {
    expect(mixColors("#000000", "#FFFFFF", 0.5)).toBe("#808080");
    expect(mixColors("#102030", "#102030", 0.3)).toBe("#102030");
    expect(mixColors("#FF0000", "#000000", 1.5)).toBe("#000000");
  });

  it("a preset after a custom theme removes every inline theme property", () => {
    const root = document.documentElement;
    applyTheme("custom", null, root);
    expect(root.style.getPropertyValue("--workspace")).toBe("#EFEFEE");
    expect(root.hasAttribute("data-theme")).toBe(false);
    applyTheme("matcha", null, root);
    expect(root.getAttribute("data-theme")).toBe("matcha");
    for (const prop of THEME_PROPERTIES) expect(root.style.getPropertyValue(prop)).toBe("");
    applyTheme("default", null, root);
    expect(root.hasAttribute("data-theme")).toBe(false);
  });
});

describe("deriving a custom theme", () => {
  it.each([
    ["light", { workspace: "#F1F1EF", card: "#FAFAFA", text1: "#4C4C43", text2: "#717165", text3: "#949489", accent: "#90908A" }],
    ["dark", { workspace: "#1B1B18", card: "#252520", text1: "#BABAB5", text2: "#92928B", text3: "#73736D", accent: "#90908A" }],
  ] as const)("derives the %s tone of #90908A", (mode, expected) => {
    expect(deriveCustomTheme("#90908A", mode)).toEqual(expected);
  });

  it.each([
    ["#90908A", "light"],
    ["#90908A", "dark"],
    ["#FF0000", "light"],
    ["#FF0000", "dark"],
    ["#0000FF", "light"],
    ["#00FF00", "dark"],
    ["#FFFF00", "light"],
  ] as const)("%s in the %s tone keeps the body text readable on the workspace", (main, mode) => {
    const theme = deriveCustomTheme(main, mode);
    expect(contrastRatio(theme.text1, theme.workspace)).toBeGreaterThanOrEqual(MIN_TEXT_CONTRAST);
    expect(theme.accent).toBe(main);
    // Every colour keeps the main colour's hue, toned down (rounding to whole channels moves the saturation of pale colours a little).
    const hue = hexToHsl(main).h;
    for (const key of ["workspace", "card", "text1"] as const) {
      const c = hexToHsl(theme[key]);
      if (c.s > 0.05) expect(Math.abs(c.h - hue) % 360).toBeLessThan(12);
      expect(c.s).toBeLessThan(0.3);
    }
  });

  it("treats an invalid main colour as the default and writes colours upper case", () => {
    expect(deriveCustomTheme("not a colour", "light")).toEqual(deriveCustomTheme("#90908A", "light"));
    expect(deriveCustomTheme("#9db8a8", "light").accent).toBe("#9DB8A8");
  });

  it("converts HSL the standard way", () => {
    expect(hslToHex(0, 1, 0.5)).toBe("#FF0000");
    expect(hslToHex(120, 1, 0.25)).toBe("#008000");
    expect(hslToHex(240, 0.5, 0.5)).toBe("#4040BF");
    expect(hexToHsl("#4040BF")).toMatchObject({ h: 240 });
  });
});

// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { DEFAULT_DISPLAY, applyTheme, customThemeProperties, mixColors, normalizeDisplaySettings } from "../../app/display";

describe("display settings", () => {
  it.each<[string, Record<string, unknown>, Partial<typeof DEFAULT_DISPLAY>]>([
    ["a font size outside the set", { fontSize: 17 }, { fontSize: 16 }],
    ["an unknown theme", { theme: "neon" }, { theme: "default" }],
    ["a number given as text", { editorWidth: "1080" }, { editorWidth: 900 }],
    ["valid values", { theme: "dark", lineHeight: 2.2, paraSpacing: 0.5, indent: true }, { theme: "dark", lineHeight: 2.2, paraSpacing: 0.5, indent: true }],
    ["a custom theme with one bad colour", { customTheme: { workspace: "#fff", card: "#FAFAF9", text1: "#4A4A44", text2: "#666660", text3: "#94948C", accent: "#zzz" } }, { customTheme: null }],
    ["an invalid main colour", { customMainColor: "12345" }, { customMainColor: "#90908A" }],
    ["a tone other than exactly dark", { customMode: "Dark" }, { customMode: "light" }],
    ["a missing memo", { customFont: "楷体" }, { customFont: "楷体", customFontMemo: "楷体" }],
  ])("loads %s", (_name, raw, expected) => {
    expect(normalizeDisplaySettings(raw)).toMatchObject(expected);
  });

  it("fills every missing key with its default", () => {
    expect(normalizeDisplaySettings({})).toEqual(DEFAULT_DISPLAY);
  });

  it("mixes colours channel by channel and picks white ink on dark workspaces", () => {
    expect(mixColors("#000000", "#FFFFFF", 0.5)).toBe("#808080");
    expect(mixColors("#102030", "#102030", 0.3)).toBe("#102030");
    const dark = customThemeProperties({ workspace: "#1A1A18", card: "#232220", text1: "#ACACAC", text2: "#8B8983", text3: "#6E6C66", accent: "#E8E6E0" });
    expect(dark["--seam"]).toBe("rgba(255,255,255,0.06)");
    const light = customThemeProperties({ workspace: "#EFEFEE", card: "#FAFAF9", text1: "#4A4A44", text2: "#666660", text3: "#94948C", accent: "#90908A" });
    expect(light["--seam"]).toBe("rgba(74,74,68,0.06)");
    expect(light["--divider"]).toBe("rgba(74,74,68,0.1)");
  });

  it("a preset after a custom theme removes every inline theme property", () => {
    const root = document.documentElement;
    applyTheme("custom", null, root);
    expect(root.style.getPropertyValue("--workspace")).toBe("#EFEFEE");
    expect(root.hasAttribute("data-theme")).toBe(false);
    applyTheme("matcha", null, root);
    expect(root.getAttribute("data-theme")).toBe("matcha");
    expect(root.style.getPropertyValue("--workspace")).toBe("");
    expect(root.style.getPropertyValue("--shadow-pop")).toBe("");
  });
});

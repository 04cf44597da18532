import { create } from "zustand";
import {
  DEFAULT_DISPLAY,
  applyDisplaySettings,
  applyFontStack,
  applyHeadingAlign,
  applyTheme,
  contentFontStack,
  normalizeDisplaySettings,
  uiFontStack,
} from "../display";
import { reconfigureAllEditors } from "../editorRegistry";
import { platform } from "../platform";
import type { CustomTheme, DisplaySettings } from "../types";

export interface DisplayState extends DisplaySettings {
  loadDisplaySettings(): Promise<void>;
  setTheme(theme: DisplaySettings["theme"]): void;
  setCustomTheme(theme: CustomTheme): void;
  setFontFamily(family: DisplaySettings["fontFamily"]): void;
  setFontSize(size: DisplaySettings["fontSize"]): void;
  setIndent(flag: boolean): void;
  setUiFontFamily(family: DisplaySettings["uiFontFamily"]): void;
  setCustomFont(name: string): void;
  setCustomUiFont(name: string): void;
  setEditorWidth(width: DisplaySettings["editorWidth"]): void;
  setLineHeight(value: DisplaySettings["lineHeight"]): void;
  setParaSpacing(value: DisplaySettings["paraSpacing"]): void;
  setHeadingAlign(align: DisplaySettings["headingAlign"]): void;
  setMarkdownInput(flag: boolean): void;
  setVaultView(view: DisplaySettings["vaultView"]): void;
  setVaultSort(sort: DisplaySettings["vaultSort"]): void;
}

export function displaySettingsOf(state: DisplaySettings): DisplaySettings {
  const record = {} as Record<string, unknown>;
  for (const key of Object.keys(DEFAULT_DISPLAY)) record[key] = state[key as keyof DisplaySettings];
  return record as unknown as DisplaySettings;
}

export const useDisplayStore = create<DisplayState>()((set, get) => {
  /** Every setter applies first, then sends the whole record; a failed save is not worth a message. */
  const commit = (patch: Partial<DisplaySettings>) => {
    set(patch);
    platform.vault.saveDisplaySettings(displaySettingsOf(get())).catch(() => {});
  };
  const root = () => document.documentElement;
  return {
    ...DEFAULT_DISPLAY,
    loadDisplaySettings: async () => {
      let raw: Partial<DisplaySettings> | null = null;
      try {
        raw = await platform.vault.getDisplaySettings();
      } catch {
        raw = null;
      }
      // Nothing stored yet (first start) still applies the defaults: the stylesheet's own fallbacks
      // differ from them (body text 18 px against 16 px).
      const settings = normalizeDisplaySettings(raw && typeof raw === "object" ? (raw as Record<string, unknown>) : {});
      await applyDisplaySettings(settings);
      set(settings);
    },
    setTheme: (theme) => {
      applyTheme(theme, get().customTheme);
      commit({ theme });
    },
    setCustomTheme: (customTheme) => {
      applyTheme("custom", customTheme);
      commit({ customTheme, theme: "custom" });
    },
    setFontFamily: (fontFamily) => {
      void applyFontStack("--font-content", contentFontStack({ fontFamily, customFont: "" }));
      commit({ fontFamily, customFont: "" });
    },
    setFontSize: (fontSize) => {
      root().style.setProperty("--font-size-content", `${fontSize}px`);
      commit({ fontSize });
    },
    setIndent: (indent) => commit({ indent }),
    setUiFontFamily: (uiFontFamily) => {
      void applyFontStack("--font-ui", uiFontStack({ uiFontFamily, customUiFont: "" }));
      commit({ uiFontFamily, customUiFont: "" });
    },
    setCustomFont: (customFont) => {
      void applyFontStack("--font-content", contentFontStack({ fontFamily: get().fontFamily, customFont }));
      commit(customFont ? { customFont, customFontMemo: customFont } : { customFont });
    },
    setCustomUiFont: (customUiFont) => {
      void applyFontStack("--font-ui", uiFontStack({ uiFontFamily: get().uiFontFamily, customUiFont }));
      commit({ customUiFont });
    },
    setEditorWidth: (editorWidth) => {
      root().style.setProperty("--editor-max-w", `${editorWidth}px`);
      commit({ editorWidth });
    },
    setLineHeight: (lineHeight) => {
      root().style.setProperty("--line-height-content", String(lineHeight));
      commit({ lineHeight });
    },
    setParaSpacing: (paraSpacing) => {
      root().style.setProperty("--para-spacing", `${paraSpacing}em`);
      commit({ paraSpacing });
    },
    setHeadingAlign: (headingAlign) => {
      applyHeadingAlign(headingAlign);
      commit({ headingAlign });
    },
    setMarkdownInput: (markdownInput) => {
      commit({ markdownInput });
      reconfigureAllEditors();
    },
    setVaultView: (vaultView) => commit({ vaultView }),
    setVaultSort: (vaultSort) => commit({ vaultSort }),
  };
});

export const displayStore = useDisplayStore;

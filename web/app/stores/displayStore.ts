import { create } from "zustand";
import {
  DEFAULT_DISPLAY,
  applyDisplaySettings,
  applyEditorWidth,
  applyFontSize,
  applyHeadingAlign,
  applyLineHeight,
  applyParaSpacing,
  applyTheme,
  normalizeDisplaySettings,
} from "../display";
import { reconfigureAllEditors } from "../editorRegistry";
import { reportFailure } from "../failures";
import { platform } from "../platform";
import type { CustomTheme, DisplaySettings } from "../types";
import { applyFontStack, contentFontStack, firstQuotedFamily, uiFontStack } from "../../settings/fonts";
import { deriveCustomTheme, type ThemeMode } from "../../settings/themes";
import { useToastStore } from "./toastStore";

export interface DisplayState extends DisplaySettings {
  loadDisplaySettings(): Promise<void>;
  setTheme(theme: DisplaySettings["theme"]): void;
  setMainColor(color: string): void;
  setThemeMode(mode: ThemeMode): void;
  setCustomTheme(theme: CustomTheme): void;
  enableCustomTheme(): void;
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

/** A font the writer chose but that did not load is named, not silently replaced by a fallback. */
function switchFont(property: "--font-content" | "--font-ui", stack: string): void {
  void applyFontStack(property, stack).then((loaded) => {
    if (!loaded) useToastStore.getState().show(`字体载入失败：${firstQuotedFamily(stack) ?? stack}`, "err");
  });
}

export const useDisplayStore = create<DisplayState>()((set, get) => {
  /** Every setter applies first, then sends the whole record. A choice that was not stored is said. */
  const commit = (patch: Partial<DisplaySettings>) => {
    set(patch);
    platform.vault.saveDisplaySettings(displaySettingsOf(get())).catch((err) => reportFailure("保存显示设置", err));
  };
  const useCustom = (customTheme: CustomTheme, patch: Partial<DisplaySettings> = {}) => {
    applyTheme("custom", customTheme);
    commit({ ...patch, customTheme, theme: "custom" });
  };
  return {
    ...DEFAULT_DISPLAY,
    loadDisplaySettings: async () => {
      let raw: Partial<DisplaySettings> | null = null;
      try {
        raw = await platform.vault.getDisplaySettings();
      } catch (err) {
        // The page still starts, in the defaults; the writer learns why their choices are missing.
        reportFailure("读取显示设置", err);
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
    setMainColor: (customMainColor) => {
      useCustom(deriveCustomTheme(customMainColor, get().customMode), { customMainColor });
    },
    setThemeMode: (customMode) => {
      useCustom(deriveCustomTheme(get().customMainColor, customMode), { customMode });
    },
    setCustomTheme: (customTheme) => useCustom(customTheme),
    enableCustomTheme: () => {
      const { customTheme, customMainColor, customMode } = get();
      useCustom(customTheme ?? deriveCustomTheme(customMainColor, customMode));
    },
    setFontFamily: (fontFamily) => {
      switchFont("--font-content", contentFontStack({ fontFamily, customFont: "" }));
      commit({ fontFamily, customFont: "" });
    },
    setFontSize: (fontSize) => {
      applyFontSize(fontSize);
      commit({ fontSize });
    },
    setIndent: (indent) => commit({ indent }),
    setUiFontFamily: (uiFontFamily) => {
      switchFont("--font-ui", uiFontStack({ uiFontFamily, customUiFont: "" }));
      commit({ uiFontFamily, customUiFont: "" });
    },
    setCustomFont: (customFont) => {
      switchFont("--font-content", contentFontStack({ fontFamily: get().fontFamily, customFont }));
      commit(customFont ? { customFont, customFontMemo: customFont } : { customFont });
    },
    setCustomUiFont: (customUiFont) => {
      switchFont("--font-ui", uiFontStack({ uiFontFamily: get().uiFontFamily, customUiFont }));
      commit({ customUiFont });
    },
    setEditorWidth: (editorWidth) => {
      applyEditorWidth(editorWidth);
      commit({ editorWidth });
    },
    setLineHeight: (lineHeight) => {
      applyLineHeight(lineHeight);
      commit({ lineHeight });
    },
    setParaSpacing: (paraSpacing) => {
      applyParaSpacing(paraSpacing);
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

// "外观": themes, the custom theme, and the content and interface fonts.
import { ChevronRight } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { Tooltip } from "../app/chrome/Tooltip";
import { useDisplayStore } from "../app/stores/displayStore";
import type { CustomTheme, FontFamily } from "../app/types";
import { normalizeHex } from "./colors";
import { Choices, Dot } from "./controls";
import { FontPicker } from "./FontPicker";
import { CONTENT_FONT_KEYS, FONT_PRESETS, UI_FONT_KEYS } from "./fonts";
import { CUSTOM_COLOR_KEYS, CUSTOM_COLOR_LABELS, MAIN_COLOR_SWATCHES, PRESET_THEMES, THEME_LABELS } from "./themes";

const store = useDisplayStore.getState;

function Expandable({ title, marker, children, className }: { title: string; marker?: ReactNode; children: ReactNode; className?: string }) {
  const [open, setOpen] = useState(false);
  return (
    <div className={`expandable${open ? " open" : ""}${className ? ` ${className}` : ""}`}>
      <button type="button" className="expandable-head" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        <ChevronRight size={14} className="expandable-chevron" />
        <span>{title}</span>
        {marker}
      </button>
      {open && <div className="expandable-body">{children}</div>}
    </div>
  );
}

/** A hex field that applies only valid colours; an invalid text stays, marked, until corrected. */
function HexField({ label, value, onValid }: { label: string; value: string; onValid: (hex: string) => void }) {
  const [text, setText] = useState(value);
  useEffect(() => setText(value), [value]);
  const valid = normalizeHex(text) !== null;
  return (
    <input
      className={`text-field hex-field${valid ? "" : " invalid"}`}
      aria-label={`${label}色值`}
      aria-invalid={!valid}
      value={text}
      spellCheck={false}
      onChange={(e) => {
        setText(e.target.value);
        const hex = normalizeHex(e.target.value);
        if (hex) onValid(hex);
      }}
    />
  );
}

function CustomColorRows({ custom }: { custom: CustomTheme }) {
  const replace = (key: keyof CustomTheme, hex: string) => store().setCustomTheme({ ...custom, [key]: hex.toUpperCase() });
  return (
    <div className="custom-colors">
      {CUSTOM_COLOR_KEYS.map((key) => (
        <div key={key} className="custom-color-row">
          <span className="custom-color-label">{CUSTOM_COLOR_LABELS[key]}</span>
          <input
            type="color"
            className="color-input"
            aria-label={CUSTOM_COLOR_LABELS[key]}
            value={custom[key].toLowerCase()}
            onChange={(e) => replace(key, e.target.value)}
          />
          <HexField label={CUSTOM_COLOR_LABELS[key]} value={custom[key]} onValid={(hex) => replace(key, hex)} />
        </div>
      ))}
    </div>
  );
}

function CustomThemeEditor() {
  const theme = useDisplayStore((s) => s.theme);
  const mode = useDisplayStore((s) => s.customMode);
  const main = useDisplayStore((s) => s.customMainColor);
  const custom = useDisplayStore((s) => s.customTheme);
  const isCustom = theme === "custom";
  return (
    <Expandable title="自定义主题" className="custom-theme" marker={isCustom ? <Dot color="var(--accent)" size={8} /> : null}>
      <div className="sub-row">
        <span className="sub-label">基调</span>
        <Choices
          label="基调"
          choices={[
            { value: "light" as const, label: "浅色" },
            { value: "dark" as const, label: "深色" },
          ]}
          current={mode}
          onChoose={(m) => store().setThemeMode(m)}
        />
      </div>
      <div className="sub-row">
        <span className="sub-label">主色</span>
        <div className="main-swatches">
          {MAIN_COLOR_SWATCHES.map((color) => {
            const active = isCustom && color.toLowerCase() === main.toLowerCase();
            return (
              <button
                key={color}
                type="button"
                aria-label={color}
                aria-pressed={active}
                className={`main-swatch${active ? " active" : ""}`}
                style={{ background: color }}
                onClick={() => store().setMainColor(color)}
              />
            );
          })}
          <Tooltip text="自定义主色" placement="top">
            <input
              type="color"
              className="color-input"
              aria-label="自定义主色"
              value={main.toLowerCase()}
              onChange={(e) => store().setMainColor(e.target.value.toUpperCase())}
            />
          </Tooltip>
        </div>
      </div>
      {custom && (
        <Expandable title="高级微调" className="fine-tune">
          <CustomColorRows custom={custom} />
        </Expandable>
      )}
      {!isCustom && (
        <button type="button" className="btn primary apply-custom" onClick={() => store().enableCustomTheme()}>
          应用
        </button>
      )}
    </Expandable>
  );
}

function FontPresets<K extends FontFamily>({ keys, current, custom, onChoose, label }: { keys: K[]; current: K; custom: string; onChoose: (k: K) => void; label: string }) {
  return (
    <div className="choices wrap" role="radiogroup" aria-label={label}>
      {keys.map((key) => {
        const active = !custom && key === current;
        return (
          <button key={key} type="button" role="radio" aria-checked={active} className={`choice${active ? " active" : ""}`} onClick={() => onChoose(key)}>
            {FONT_PRESETS[key].label}
          </button>
        );
      })}
    </div>
  );
}

export function AppearanceTab() {
  const theme = useDisplayStore((s) => s.theme);
  const fontFamily = useDisplayStore((s) => s.fontFamily);
  const customFont = useDisplayStore((s) => s.customFont);
  const uiFontFamily = useDisplayStore((s) => s.uiFontFamily);
  const customUiFont = useDisplayStore((s) => s.customUiFont);
  return (
    <div className="settings-tab">
      <section className="settings-section">
        <h3>主题</h3>
        <div className="theme-presets" role="radiogroup" aria-label="主题">
          {PRESET_THEMES.map((p) => (
            <button
              key={p.name}
              type="button"
              role="radio"
              aria-checked={theme === p.name}
              data-theme-name={p.name}
              className={`theme-preset${theme === p.name ? " active" : ""}`}
              onClick={() => store().setTheme(p.name)}
            >
              <Dot color={p.swatch} size={12} />
              {THEME_LABELS[p.name]}
            </button>
          ))}
        </div>
        <CustomThemeEditor />
      </section>
      <section className="settings-section">
        <h3>正文字体</h3>
        <FontPresets label="正文字体" keys={CONTENT_FONT_KEYS} current={fontFamily} custom={customFont} onChoose={(k) => store().setFontFamily(k)} />
        <Expandable title="自定义字体" className="content-font-picker">
          <FontPicker current={customFont} onChoose={(name) => store().setCustomFont(name)} />
        </Expandable>
      </section>
      <section className="settings-section">
        <h3>界面字体</h3>
        <FontPresets label="界面字体" keys={UI_FONT_KEYS} current={uiFontFamily} custom={customUiFont} onChoose={(k) => store().setUiFontFamily(k)} />
        <Expandable title="自定义字体" className="ui-font-picker">
          <FontPicker current={customUiFont} onChoose={(name) => store().setCustomUiFont(name)} />
        </Expandable>
      </section>
    </div>
  );
}

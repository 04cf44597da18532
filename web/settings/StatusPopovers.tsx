// The status bar's font and theme popovers.
import "./settings.css";
import { Tooltip } from "../app/chrome/Tooltip";
import { useDisplayStore } from "../app/stores/displayStore";
import { Choices, Dot, Switch } from "./controls";
import { CONTENT_FONT_KEYS, FONT_PRESETS } from "./fonts";
import { PRESET_THEMES, THEME_LABELS } from "./themes";

const SIZES = [
  { value: 16 as const, label: "小" },
  { value: 18 as const, label: "中" },
  { value: 20 as const, label: "大" },
];

export function FontPopover() {
  const fontFamily = useDisplayStore((s) => s.fontFamily);
  const customFont = useDisplayStore((s) => s.customFont);
  const memo = useDisplayStore((s) => s.customFontMemo);
  const fontSize = useDisplayStore((s) => s.fontSize);
  const indent = useDisplayStore((s) => s.indent);
  const store = useDisplayStore.getState;
  const customButton = (
    <button
      type="button"
      className={`choice${customFont ? " active" : ""}`}
      aria-checked={Boolean(customFont)}
      role="radio"
      // Without a remembered name there is nothing to switch to.
      disabled={!memo}
      onClick={() => store().setCustomFont(memo)}
    >
      自定义
    </button>
  );
  return (
    <div className="status-popover font-popover">
      <div className="popover-section">字体</div>
      <div className="choices wrap" role="radiogroup" aria-label="字体">
        {CONTENT_FONT_KEYS.map((key) => {
          const active = !customFont && fontFamily === key;
          return (
            <button
              key={key}
              type="button"
              role="radio"
              aria-checked={active}
              className={`choice${active ? " active" : ""}`}
              onClick={() => store().setFontFamily(key)}
            >
              {FONT_PRESETS[key].label}
            </button>
          );
        })}
        {memo ? (
          <Tooltip text={memo} placement="top">
            {customButton}
          </Tooltip>
        ) : (
          customButton
        )}
      </div>
      <div className="popover-section">字号</div>
      <Choices label="字号" choices={SIZES} current={fontSize} onChoose={(v) => store().setFontSize(v)} />
      <div className="popover-switch-row">
        <span>首行缩进</span>
        <Switch label="首行缩进" checked={indent} onChange={(v) => store().setIndent(v)} />
      </div>
    </div>
  );
}

export function ThemePopover({ onClose }: { onClose: () => void }) {
  const theme = useDisplayStore((s) => s.theme);
  const custom = useDisplayStore((s) => s.customTheme);
  const store = useDisplayStore.getState;
  return (
    <div className="status-popover theme-popover" role="menu">
      {PRESET_THEMES.map((p) => (
        <button
          key={p.name}
          type="button"
          role="menuitemradio"
          aria-checked={theme === p.name}
          className={`theme-item${theme === p.name ? " active" : ""}`}
          onClick={() => {
            store().setTheme(p.name);
            onClose();
          }}
        >
          <Dot color={p.dot} />
          {THEME_LABELS[p.name]}
        </button>
      ))}
      {custom && (
        <button
          type="button"
          role="menuitemradio"
          aria-checked={theme === "custom"}
          className={`theme-item${theme === "custom" ? " active" : ""}`}
          onClick={() => {
            store().enableCustomTheme();
            onClose();
          }}
        >
          <Dot color={custom.accent} />
          {THEME_LABELS.custom}
        </button>
      )}
    </div>
  );
}

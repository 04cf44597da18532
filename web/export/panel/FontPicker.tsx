// A font chosen from the system's font families, or the template's preset.
import { useRef, useState } from "react";
import { useDismiss } from "../../app/chrome/overlay";
import { platform } from "../../app/platform";

/** Filters case-insensitively by substring. */
export function matchFonts(fonts: string[], query: string): string[] {
  const needle = query.trim().toLowerCase();
  return needle ? fonts.filter((name) => name.toLowerCase().includes(needle)) : fonts;
}

export function FontPicker({ value, presetLabel, onChange }: { value: string; presetLabel: string; onChange: (font: string) => void }) {
  const [open, setOpen] = useState(false);
  const [fonts, setFonts] = useState<string[] | null>(null);
  const [query, setQuery] = useState("");
  const box = useRef<HTMLDivElement>(null);
  const close = () => {
    setOpen(false);
    setQuery("");
  };
  useDismiss(box, open ? close : noop);

  const toggle = () => {
    if (open) return close();
    setOpen(true);
    // Read once per picker; a failure leaves an empty list.
    if (fonts === null) {
      platform.shell.listSystemFonts().then(
        (list) => setFonts(Array.isArray(list) ? list : []),
        () => setFonts([]),
      );
    }
  };
  const pick = (font: string) => {
    onChange(font);
    close();
  };
  const shown = fonts ? matchFonts(fonts, query) : [];

  return (
    <div className="xp-font-picker" ref={box}>
      <button type="button" className="xp-font-current" aria-expanded={open} onClick={toggle} style={value ? { fontFamily: `"${value}"` } : undefined}>
        {value || presetLabel}
      </button>
      {open && (
        <div className="xp-font-menu">
          <input
            className="xp-input"
            autoFocus
            placeholder="搜索系统字体"
            value={query}
            onChange={(e) => setQuery(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Escape") {
                e.preventDefault();
                close();
              }
            }}
          />
          <div className="xp-font-list" role="listbox">
            <button type="button" className="xp-font-item" onClick={() => pick("")}>
              {presetLabel}（跟随预设）
            </button>
            {fonts === null ? (
              <div className="xp-font-empty">正在读取系统字体…</div>
            ) : shown.length === 0 ? (
              <div className="xp-font-empty">未找到匹配字体</div>
            ) : (
              shown.map((name) => (
                <button key={name} type="button" className="xp-font-item" style={{ fontFamily: `"${name}"` }} onClick={() => pick(name)}>
                  {name}
                </button>
              ))
            )}
          </div>
        </div>
      )}
    </div>
  );
}

function noop() {}

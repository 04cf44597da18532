import { useCallback, useEffect, useRef, useState } from "react";
import { FONT_PRESETS } from "../../settings/fonts";
import { FontPopover, ThemePopover } from "../../settings/StatusPopovers";
import { THEME_LABELS } from "../../settings/themes";
import { useDisplayStore } from "../stores/displayStore";
import { usePanelStore, type WordCountStats } from "../stores/panelStore";
import { Popover } from "./Popover";

/** Numbers grouped in the zh-CN manner (12,345). */
const group = (n: number) => n.toLocaleString("zh-CN");

export function wordCountLabel(stats: WordCountStats | null): string {
  if (!stats) return "—";
  if (stats.selectedWords > 0) return `${group(stats.selectedWords)} / ${group(stats.words)} 字`;
  return `共 ${group(stats.words)} 字`;
}

function StatsPopover({ stats }: { stats: WordCountStats }) {
  const rows: [string, string][] = [
    ["总字数", group(stats.words)],
    ["总字符数", group(stats.chars)],
    ["总段落数", group(stats.paragraphs)],
    ["阅读时长", `约 ${group(stats.readingMinutes)} 分钟`],
  ];
  return (
    <dl className="stats-list">
      {rows.map(([name, value]) => (
        <div key={name} className="stats-row">
          <dt>{name}</dt>
          <dd>{value}</dd>
        </div>
      ))}
    </dl>
  );
}

export function StatusBar() {
  const stats = usePanelStore((s) => s.wordCountStats);
  const fontLabel = useDisplayStore((s) => s.customFont || FONT_PRESETS[s.fontFamily].label);
  const themeLabel = useDisplayStore((s) => THEME_LABELS[s.theme]);
  const countRef = useRef<HTMLButtonElement>(null);
  const fontRef = useRef<HTMLButtonElement>(null);
  const themeRef = useRef<HTMLButtonElement>(null);
  const [open, setOpen] = useState<"stats" | "font" | "theme" | null>(null);
  const toggle = (which: "stats" | "font" | "theme") => setOpen((o) => (o === which ? null : which));
  const close = useCallback(() => setOpen(null), []);
  // Without statistics the popover closes for good; only a new click opens it again.
  useEffect(() => {
    if (!stats) setOpen((o) => (o === "stats" ? null : o));
  }, [stats]);
  return (
    <footer className="statusbar" onContextMenu={(e) => e.preventDefault()}>
      <button ref={countRef} type="button" className="status-btn" disabled={!stats} onClick={() => toggle("stats")}>
        {wordCountLabel(stats)}
      </button>
      {open === "stats" && stats && (
        <Popover anchor={countRef} onClose={close}>
          <StatsPopover stats={stats} />
        </Popover>
      )}
      <span className="status-sep">·</span>
      <button ref={fontRef} type="button" className="status-btn status-font" onClick={() => toggle("font")}>
        {fontLabel}
      </button>
      {open === "font" && (
        <Popover anchor={fontRef} onClose={close}>
          <FontPopover />
        </Popover>
      )}
      <span className="status-sep">·</span>
      <button ref={themeRef} type="button" className="status-btn status-theme" onClick={() => toggle("theme")}>
        {themeLabel}
      </button>
      {open === "theme" && (
        <Popover anchor={themeRef} onClose={close}>
          <ThemePopover onClose={close} />
        </Popover>
      )}
    </footer>
  );
}

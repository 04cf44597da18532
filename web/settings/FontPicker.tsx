// The system font list of the appearance tab, each family drawn in its own face.
import { useEffect, useState } from "react";
import { quoteFamily } from "./fonts";
import { filterFonts, systemFonts } from "./systemFonts";

export function FontPicker({ current, onChoose }: { current: string; onChoose: (name: string) => void }) {
  const [names, setNames] = useState<string[] | null>(null);
  const [query, setQuery] = useState("");
  useEffect(() => {
    let live = true;
    void systemFonts().then((list) => live && setNames(list));
    return () => {
      live = false;
    };
  }, []);
  const shown = names ? filterFonts(names, query) : [];
  return (
    <div className="font-picker">
      <input
        className="text-field"
        type="search"
        placeholder="搜索系统字体"
        aria-label="搜索系统字体"
        value={query}
        onChange={(e) => setQuery(e.target.value)}
      />
      <div className="font-list" role="listbox" aria-label="系统字体">
        <button
          type="button"
          role="option"
          aria-selected={!current}
          className={`font-option${current ? "" : " active"}`}
          onClick={() => onChoose("")}
        >
          默认（跟随预设）
        </button>
        {names === null ? (
          <div className="font-list-note">正在读取系统字体…</div>
        ) : shown.length === 0 ? (
          <div className="font-list-note">未找到匹配字体</div>
        ) : (
          shown.map((name) => (
            <button
              key={name}
              type="button"
              role="option"
              aria-selected={name === current}
              className={`font-option${name === current ? " active" : ""}`}
              style={{ fontFamily: `${quoteFamily(name)}, var(--font-ui)` }}
              onClick={() => onChoose(name)}
            >
              {name}
            </button>
          ))
        )}
      </div>
    </div>
  );
}

import { useLayoutEffect, useRef, useState } from "react";
import { useDismiss } from "../../app/chrome/overlay";
import { documentSchema } from "../schema";
import type { EditorUi } from "../overlays/editorUi";
import { usePlacement } from "../overlays/floating";
import { placeUnder, type Box } from "../menus/placement";

export const CODE_LANGUAGES = [
  "typescript",
  "javascript",
  "python",
  "rust",
  "go",
  "java",
  "c",
  "cpp",
  "csharp",
  "html",
  "css",
  "json",
  "yaml",
  "toml",
  "markdown",
  "sql",
  "bash",
  "sh",
  "dockerfile",
  "graphql",
  "ruby",
  "php",
  "swift",
  "kotlin",
  "plaintext",
];

/** The entries for a search text: the known names containing it, then the text itself when it is none of them. */
export function languageChoices(query: string): { names: string[]; custom: string | null } {
  const wanted = query.trim().toLowerCase();
  const names = CODE_LANGUAGES.filter((name) => name.includes(wanted));
  return { names, custom: wanted && !CODE_LANGUAGES.includes(wanted) ? wanted : null };
}

/** The code block's language list, under its language button. */
export function LanguagePicker({ ui, pos, anchor }: { ui: EditorUi; pos: number; anchor: Box }) {
  const ref = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const [query, setQuery] = useState("");
  const [highlight, setHighlight] = useState(-1);
  useDismiss(ref, () => ui.close(true));
  const style = usePlacement(ref, (size) => placeUnder(anchor, ui.card(), size, 4), [anchor], ui.room());
  useLayoutEffect(() => input.current?.focus(), []);
  const { names, custom } = languageChoices(query);
  const entries = custom ? [...names, custom] : names;

  const choose = (language: string) => {
    const { view } = ui;
    const node = view.state.doc.nodeAt(pos);
    ui.close(true);
    if (node?.type === documentSchema.nodes.code_block && language) view.dispatch(view.state.tr.setNodeAttribute(pos, "language", language));
  };

  return (
    <div ref={ref} className="pm-menu pm-language-picker" style={style} onContextMenu={(e) => e.preventDefault()}>
      <input
        ref={input}
        className="pm-input"
        value={query}
        placeholder="搜索语言…"
        spellCheck={false}
        onChange={(e) => {
          setQuery(e.target.value);
          setHighlight(-1);
        }}
        onKeyDown={(e) => {
          if (e.key === "ArrowDown" || e.key === "ArrowUp") {
            e.preventDefault();
            const step = e.key === "ArrowDown" ? 1 : -1;
            setHighlight((h) => {
              if (!entries.length) return -1;
              if (h < 0) return step > 0 ? 0 : entries.length - 1;
              return (h + step + entries.length) % entries.length;
            });
          } else if (e.key === "Enter") {
            e.preventDefault();
            // The typed text keeps its case; a custom entry chosen from the list is lower case.
            choose(highlight >= 0 ? entries[highlight] : query.trim());
          }
        }}
      />
      <div className="pm-language-list" role="listbox">
        {entries.map((name, i) => (
          <button
            key={name}
            type="button"
            role="option"
            aria-selected={i === highlight}
            className={`pm-menu-item${i === highlight ? " active" : ""}`}
            onMouseDown={(e) => e.preventDefault()}
            onClick={() => choose(name)}
          >
            {name === custom && i === names.length ? (
              <span>
                使用 <b>{custom}</b>
              </span>
            ) : (
              <span>{name}</span>
            )}
          </button>
        ))}
      </div>
    </div>
  );
}

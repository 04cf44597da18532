import { X } from "lucide-react";
import { createContext, memo, useContext, useEffect, useRef, useState, type ReactNode } from "react";
import { ConfirmDialog } from "../app/chrome/ConfirmDialog";
import { Tooltip } from "../app/chrome/Tooltip";
import { usePanelStore } from "../app/stores/panelStore";
import { useSearchStore, type DocMatch, type SearchOptions, type VaultResult } from "../app/stores/searchStore";
import { useVaultStore } from "../app/stores/vaultStore";
import type { HitRange } from "../app/types";
import {
  clearQuery,
  jumpToMatch,
  openVaultHit,
  replaceActive,
  replaceAllInDocument,
  replaceAllInVault,
  runQuery,
  stepMatch,
} from "./actions";
import { NearViewWatcher } from "./nearView";
import "./search.css";

const GROUP_PREVIEW = 5;
// About a screenful of two-line rows: rows are costly for WebKit to lay out, and every one drawn
// delays the frame that shows a query's first highlights. The rest comes as the list is scrolled.
const ROWS_PER_STEP = 12;
// A group draws up to six rows, and rows are what WebKit spends the frame on: a screenful or so of
// groups first, so the frame that shows a search's answer holds the page for as little as it can.
const GROUPS_PER_STEP = 10;

// A row shows two lines at most (about a hundred characters at the panel's widest); what lies
// beyond them is never drawn, so a long paragraph is cut past that point instead of being laid out
// whole in every row: WebKit lays out clamped lines to their end.
const LINE_CHARS = 200;

/** A line with every occurrence wrapped in a mark element. */
function MarkedLine({ text, ranges }: { text: string; ranges: HitRange[] }) {
  const shown = text.length > LINE_CHARS ? text.slice(0, LINE_CHARS) : text;
  const parts: ReactNode[] = [];
  let at = 0;
  for (const [i, r] of ranges.entries()) {
    if (r.start >= shown.length) break;
    if (r.start > at) parts.push(shown.slice(at, r.start));
    parts.push(<mark key={i}>{shown.slice(r.start, r.end)}</mark>);
    at = r.end;
  }
  if (at < shown.length) parts.push(shown.slice(at));
  return <span className="find-line">{parts}</span>;
}

/**
 * How many of `total` items to draw: a first step, and another each time the end of the list comes
 * into view, so a result list of tens of thousands never builds its elements all at once.
 */
function useGrowingCount(total: number, step: number, resetKey: unknown) {
  const [shown, setShown] = useState(step);
  const end = useRef<HTMLDivElement>(null);
  useEffect(() => setShown(step), [resetKey, step]);
  useEffect(() => {
    const target = end.current;
    if (!target || shown >= total) return;
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((e) => e.isIntersecting)) setShown((n) => n + step);
    });
    observer.observe(target);
    return () => observer.disconnect();
  }, [shown, total, step]);
  return { shown: Math.min(shown, total), end: shown < total ? <div ref={end} className="find-more-sentinel" /> : null };
}

interface RowProps {
  match: DocMatch;
  index: number;
  active: boolean;
}

// A row shows the text, not the place: typing moves the matches after it, which redraws no row.
const sameRow = (a: RowProps, b: RowProps) =>
  a.index === b.index && a.active === b.active && a.match.lineText === b.match.lineText && a.match.ranges === b.match.ranges;

// Moving the active match redraws its old and new rows only.
const DocumentRow = memo(function DocumentRow({ match, index, active }: RowProps) {
  return (
    <button type="button" className={`find-row${active ? " active" : ""}`} onClick={() => jumpToMatch(index)}>
      <MarkedLine text={match.lineText} ranges={match.ranges} />
    </button>
  );
}, sameRow);

function DocumentResults() {
  const matches = useSearchStore((s) => s.docMatches);
  const active = useSearchStore((s) => s.activeMatchIndex);
  const { shown, end } = useGrowingCount(matches.length, ROWS_PER_STEP, matches);
  return (
    <div className="find-results">
      {matches.slice(0, shown).map((m, i) => (
        <DocumentRow key={i} match={m} index={i} active={i === active} />
      ))}
      {end}
    </div>
  );
}

const GroupWatcher = createContext<NearViewWatcher | null>(null);

// Each step of the growing list draws only the groups it adds; a group far from the view is an
// empty box of its height, and keeps whether it was collapsed or expanded.
const VaultGroup = memo(function VaultGroup({ result }: { result: VaultResult }) {
  const [collapsed, setCollapsed] = useState(false);
  const [expanded, setExpanded] = useState(false);
  const [farHeight, setFarHeight] = useState<number | null>(null);
  const box = useRef<HTMLDivElement>(null);
  const watcher = useContext(GroupWatcher);
  useEffect(() => watcher?.watch(box.current!, (near, height) => setFarHeight(near ? null : height)), [watcher]);
  if (farHeight !== null) return <div ref={box} className="find-group" style={{ height: farHeight }} />;
  const hits = expanded ? result.hits : result.hits.slice(0, GROUP_PREVIEW);
  const more = result.hits.length - GROUP_PREVIEW;
  return (
    <div ref={box} className="find-group">
      <button type="button" className="find-group-head" onClick={() => setCollapsed((c) => !c)}>
        <span className="find-group-file">{result.file}</span>
        <span className="find-group-count">{result.hits.length} 处</span>
      </button>
      {!collapsed && (
        <>
          {hits.map((h, i) => (
            <button key={i} type="button" className="find-row" onClick={() => openVaultHit(result.file, i)}>
              <MarkedLine text={h.line_text} ranges={h.ranges} />
            </button>
          ))}
          {!expanded && more > 0 && (
            <button type="button" className="find-expand" onClick={() => setExpanded(true)}>
              展开全部 (+{more})
            </button>
          )}
        </>
      )}
    </div>
  );
});

function VaultResults() {
  const results = useSearchStore((s) => s.vaultResults);
  const { shown, end } = useGrowingCount(results.length, GROUPS_PER_STEP, results);
  const [watcher] = useState(() => new NearViewWatcher());
  useEffect(() => () => watcher.disconnect(), [watcher]);
  return (
    <GroupWatcher.Provider value={watcher}>
      <div className="find-results">
        {results.slice(0, shown).map((r) => (
          <VaultGroup key={r.file} result={r} />
        ))}
        {end}
      </div>
    </GroupWatcher.Provider>
  );
}

function Summary() {
  const query = useSearchStore((s) => s.query);
  const vaultScope = useSearchStore((s) => s.opts.vaultScope);
  const docCount = useSearchStore((s) => s.docMatches.length);
  const results = useSearchStore((s) => s.vaultResults);
  if (query === "") return null;
  const hits = vaultScope ? results.reduce((n, r) => n + r.hits.length, 0) : docCount;
  if (hits === 0) return <div className="find-summary">无匹配结果</div>;
  return (
    <div className="find-summary">
      {vaultScope ? `${results.length} 个文件 · ${hits} 处匹配` : `${hits} 处匹配`}
    </div>
  );
}

function Switch({ label, on, onChange }: { label: string; on: boolean; onChange: (on: boolean) => void }) {
  return (
    <label className="find-switch">
      <input type="checkbox" role="switch" checked={on} onChange={(e) => onChange(e.target.checked)} />
      <span>{label}</span>
    </label>
  );
}

function VaultReplaceDialog({ onClose, onConfirm }: { onClose: () => void; onConfirm: () => void }) {
  const results = useSearchStore((s) => s.vaultResults);
  const hits = results.reduce((n, r) => n + r.hits.length, 0);
  return (
    <ConfirmDialog
      title="确认全部替换"
      confirmLabel="确认"
      cancelLabel="取消"
      danger
      onCancel={onClose}
      onConfirm={() => {
        onClose();
        onConfirm();
      }}
    >
      将在 <b>{results.length} 个文件</b> 中替换 <b>{hits} 处</b>匹配项。此操作不可撤销。
    </ConfirmDialog>
  );
}

function ReplaceArea() {
  const [open, setOpen] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [replacingVault, setReplacingVault] = useState(false);
  const value = useSearchStore((s) => s.replaceValue);
  const vaultScope = useSearchStore((s) => s.opts.vaultScope);
  const hasDocMatch = useSearchStore((s) => s.activeMatchIndex >= 0 && s.docMatches.length > 0);
  const hasVaultHit = useSearchStore((s) => s.vaultResults.length > 0);
  return (
    <div className="find-replace">
      <button type="button" className={`find-replace-toggle${open ? " open" : ""}`} onClick={() => setOpen((o) => !o)}>
        替换
      </button>
      {open && (
        <>
          <input
            className="find-input"
            placeholder="替换为…"
            spellCheck={false}
            value={value}
            onChange={(e) => useSearchStore.getState().setReplaceValue(e.target.value)}
          />
          <div className="find-replace-buttons">
            <button type="button" className="btn" disabled={vaultScope || !hasDocMatch} onClick={replaceActive}>
              替换此条
            </button>
            <button
              type="button"
              className="btn"
              disabled={vaultScope ? !hasVaultHit || replacingVault : !hasDocMatch}
              onClick={() => (vaultScope ? setConfirming(true) : replaceAllInDocument())}
            >
              全部替换
            </button>
          </div>
        </>
      )}
      {confirming && (
        <VaultReplaceDialog
          onClose={() => setConfirming(false)}
          onConfirm={() => {
            setReplacingVault(true);
            void replaceAllInVault().finally(() => setReplacingVault(false));
          }}
        />
      )}
    </div>
  );
}

function setOption(change: Partial<SearchOptions>): void {
  useSearchStore.getState().setOpts(change);
  runQuery();
}

/** The find and replace panel on the right of the window. */
export function FindPanel() {
  const input = useRef<HTMLInputElement>(null);
  const query = useSearchStore((s) => s.query);
  const opts = useSearchStore((s) => s.opts);
  const getEditorView = useSearchStore((s) => s.getEditorView);
  const loose = useVaultStore((s) => s.current?.kind === "loose");
  const readonly = usePanelStore((s) => Boolean(s.panels[s.focusedPanel]?.readonly));

  useEffect(() => {
    useSearchStore.getState().setFocusSearchInput(() => input.current?.focus());
    return () => useSearchStore.getState().setFocusSearchInput(null);
  }, []);

  // The query follows the focus into the other editor.
  useEffect(() => {
    const { query, opts } = useSearchStore.getState();
    if (getEditorView && query !== "" && !opts.vaultScope) runQuery();
  }, [getEditorView]);

  useEffect(() => {
    if (loose && useSearchStore.getState().opts.vaultScope) {
      useSearchStore.getState().setOpts({ vaultScope: false });
      useSearchStore.getState().setVaultResults([]);
    }
  }, [loose]);

  return (
    <div className="find-panel">
      <div className="pane-heading">搜索</div>
      <div className="find-field">
        <input
          ref={input}
          className="find-input"
          placeholder="搜索…"
          spellCheck={false}
          value={query}
          onChange={(e) => {
            useSearchStore.getState().setQuery(e.target.value);
            runQuery();
          }}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !opts.vaultScope) {
              e.preventDefault();
              stepMatch(e.shiftKey ? -1 : 1);
            }
          }}
        />
        {query !== "" && (
          <Tooltip text="清除">
            <button
              type="button"
              className="find-clear"
              aria-label="清除"
              onClick={() => {
                clearQuery();
                input.current?.focus();
              }}
            >
              <X size={14} />
            </button>
          </Tooltip>
        )}
      </div>
      <div className="find-switches">
        <Switch label="近似匹配" on={opts.fuzzy} onChange={(fuzzy) => setOption({ fuzzy })} />
        {!loose && <Switch label="搜索当前书架" on={opts.vaultScope} onChange={(vaultScope) => setOption({ vaultScope })} />}
      </div>
      {!readonly && <ReplaceArea />}
      <Summary />
      {opts.vaultScope ? <VaultResults /> : <DocumentResults />}
    </div>
  );
}

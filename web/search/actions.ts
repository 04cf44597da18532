// What the find panel does: searching the focused document or the vault, jumping, replacing.
import { TextSelection } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { flushAllEditors } from "../app/editorRegistry";
import { FAILURE_TOAST_MS, reportFailure } from "../app/failures";
import { handleFileChanges } from "../app/outsideChanges";
import { setVaultJumpHandler } from "../app/panelController";
import { baseName, joinPath, pathKey } from "../app/paths";
import { platform } from "../app/platform";
import { usePanelStore, type Slot } from "../app/stores/panelStore";
import { useSearchStore, type SearchOptions, type VaultResult } from "../app/stores/searchStore";
import { useToastStore } from "../app/stores/toastStore";
import { useVaultStore } from "../app/stores/vaultStore";
import { findInDoc, type FindOptions } from "./finder";
import { dispatchMarks, searchHighlightKey, type HighlightInput } from "./searchHighlight";

function findOptions({ fuzzy, caseSensitive, regex }: SearchOptions): FindOptions {
  return { fuzzy, caseSensitive, regex };
}

// The editor's highlight state keeps the options object it was given: a new object means new options.
let lastOptions: { from: SearchOptions; to: FindOptions } | null = null;
function currentFindOptions(): FindOptions {
  const { opts } = useSearchStore.getState();
  if (lastOptions?.from !== opts) lastOptions = { from: opts, to: findOptions(opts) };
  return lastOptions.to;
}

function focusedView(): EditorView | null {
  return useSearchStore.getState().getEditorView?.() ?? null;
}

function sendToEditor(view: EditorView, input: HighlightInput): void {
  dispatchMarks(view, view.state.tr.setMeta(searchHighlightKey, input).setMeta("addToHistory", false));
}

/** Runs the current query in the current mode: in the vault, or in the focused document. */
export function runQuery(): void {
  const { query, opts } = useSearchStore.getState();
  if (opts.vaultScope) {
    void runVaultSearch();
    return;
  }
  const view = focusedView();
  if (view) sendToEditor(view, { query, opts: currentFindOptions(), activeIndex: 0 });
  else useSearchStore.getState().setDocMatches([]);
}

/** Empties the query and takes the highlights out of every open editor. */
export function clearQuery(): void {
  const search = useSearchStore.getState();
  search.setQuery("");
  supersedeVaultSearch();
  for (const getView of Object.values(search.editorViewGetters)) {
    const view = getView();
    if (view) sendToEditor(view, { query: "" });
  }
  search.setVaultResults([]);
  search.setDocMatches([]);
}

// Stepping from the find field keeps the focus there: in the editor, the next Enter would
// replace the selected match with a paragraph break.
function revealMatch(view: EditorView, from: number, to: number, focusEditor = true): void {
  const tr = view.state.tr.setSelection(TextSelection.create(view.state.doc, from, to));
  if (view.editable && focusEditor) {
    view.dispatch(tr.scrollIntoView());
    view.focus();
    return;
  }
  view.dispatch(tr);
  const { node } = view.domAtPos(from);
  const element = node instanceof HTMLElement ? node : node.parentElement;
  element?.scrollIntoView({ block: "center" });
}

/** Makes a document match the active one and shows it in the focused editor. */
export function jumpToMatch(index: number, focusEditor = true): void {
  const search = useSearchStore.getState();
  const match = search.docMatches[index];
  const view = focusedView();
  if (!match || !view) return;
  search.setActiveMatchIndex(index);
  sendToEditor(view, { activeIndex: index });
  revealMatch(view, match.from, match.to, focusEditor);
}

/** Steps through the document matches, wrapping at either end. */
export function stepMatch(delta: 1 | -1): void {
  const { docMatches, activeMatchIndex } = useSearchStore.getState();
  if (!docMatches.length) return;
  jumpToMatch((Math.max(activeMatchIndex, 0) + delta + docMatches.length) % docMatches.length, false);
}

// A vault hit's file has been shown: select the corresponding match of the query there.
setVaultJumpHandler((view, query, hitIndex) => {
  const current = searchHighlightKey.getState(view.state);
  const opts = currentFindOptions();
  const matches = current && current.query === query ? current.matches : findInDoc(view.state.doc, query, opts);
  if (!matches.length) return;
  const index = Math.min(hitIndex, matches.length - 1);
  sendToEditor(view, { query, opts: current?.query === query ? current.opts : opts, activeIndex: index });
  if (view === focusedView()) useSearchStore.getState().setActiveMatchIndex(index);
  revealMatch(view, matches[index].from, matches[index].to);
});

/** Opens a vault hit: in the panel that shows its file, or in a panel opened for it. */
export function openVaultHit(file: string, hitIndex: number): void {
  const vault = useVaultStore.getState().current;
  if (!vault) return;
  const filePath = joinPath(vault.path, file);
  const search = useSearchStore.getState();
  const panels = usePanelStore.getState();
  const showing = ([0, 1] as Slot[]).find((slot) => {
    const record = panels.panels[slot];
    return record && pathKey(record.path) === pathKey(filePath);
  });
  search.setPendingVaultJump({ filePath, query: search.query, hitIndex });
  if (showing === panels.focusedPanel) {
    search.consumeVaultJump?.();
    return;
  }
  if (showing !== undefined) {
    panels.setFocusedPanel(showing);
    return;
  }
  const title = baseName(file).replace(/\.md$/i, "");
  if (panels.focusedPanel === 1 && panels.panels[1]) panels.openInNewPanel(filePath, title, false);
  else panels.openFile(filePath, title);
}

// Vault search while the writer types: each query supersedes the one before, whose answer is dropped
// and whose scan the host is asked to stop.
let searchCounter = 0;
let runningSearch: string | null = null;

function supersedeVaultSearch(): void {
  if (runningSearch) void platform.search.cancelSearch(runningSearch).catch(() => {});
  runningSearch = null;
}

export async function runVaultSearch(): Promise<void> {
  supersedeVaultSearch();
  const { query, opts, setVaultResults } = useSearchStore.getState();
  const vault = useVaultStore.getState().current;
  if (!query || !vault) {
    setVaultResults([]);
    return;
  }
  const id = `search-${++searchCounter}`;
  runningSearch = id;
  // Converted a run at a time while the answer is read, so its parsed form never exists whole twice.
  let results: VaultResult[] = [];
  try {
    await platform.search.searchVault(vault.path, query, opts.fuzzy, opts.caseSensitive, opts.regex, id, (files) => {
      if (runningSearch !== id) return false;
      for (const f of files) results.push(f);
    });
  } catch {
    // a pattern the host refuses, or a search called off: no results
    results = [];
  }
  if (runningSearch !== id) return;
  runningSearch = null;
  useSearchStore.getState().setVaultResults(results);
}

/** "替换此条": the active match's first occurrence, in the focused editor. */
export function replaceActive(): void {
  const { docMatches, activeMatchIndex, replaceValue } = useSearchStore.getState();
  const match = docMatches[activeMatchIndex];
  const view = focusedView();
  if (!match || !view || !view.editable) return;
  view.dispatch(view.state.tr.insertText(replaceValue, match.from, match.to));
}

/** "全部替换" in the document: every marked occurrence, from the end backwards, as one undo step. */
export function replaceAllInDocument(): void {
  const { docMatches, replaceValue } = useSearchStore.getState();
  const view = focusedView();
  if (!docMatches.length || !view || !view.editable) return;
  const tr = view.state.tr;
  for (let i = docMatches.length - 1; i >= 0; i--) {
    const match = docMatches[i];
    const runStart = match.from - match.ranges[0].start;
    for (let r = match.ranges.length - 1; r >= 0; r--) {
      const range = match.ranges[r];
      tr.insertText(replaceValue, runStart + range.start, runStart + range.end);
    }
  }
  view.dispatch(tr);
}

// One vault replacement at a time: a second confirmation while one runs would rewrite the files again.
let vaultReplace: Promise<void> | null = null;

/** "全部替换" in the vault, once confirmed: the host rewrites the files; open clean documents follow. */
export function replaceAllInVault(): Promise<void> {
  vaultReplace ??= replaceInVaultOnce().finally(() => (vaultReplace = null));
  return vaultReplace;
}

async function replaceInVaultOnce(): Promise<void> {
  const { query, replaceValue, opts, vaultResults } = useSearchStore.getState();
  const vault = useVaultStore.getState().current;
  if (!vault || !query) return;
  // Unsaved typing reaches the disk first, so the replacement covers it and nothing is overwritten.
  if (!(await flushAllEditors())) {
    useToastStore.getState().show("有文档未能保存，已取消替换", "err", FAILURE_TOAST_MS);
    return;
  }
  try {
    await platform.search.replaceInVault(vault.path, query, replaceValue, opts.fuzzy, opts.caseSensitive, opts.regex);
  } catch (err) {
    reportFailure("替换", err);
  }
  const changed = vaultResults.map((r) => joinPath(vault.path, r.file));
  await handleFileChanges(vault.path, changed, () => useVaultStore.getState().current?.path !== vault.path);
  await runVaultSearch();
}

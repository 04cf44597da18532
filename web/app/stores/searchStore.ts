import { create } from "zustand";
import type { EditorView } from "prosemirror-view";
import type { FileHits, HitRange } from "../types";

export interface SearchOptions {
  fuzzy: boolean;
  caseSensitive: boolean;
  regex: boolean;
  vaultScope: boolean;
}

export interface DocMatch {
  from: number;
  to: number;
  lineText: string;
  ranges: HitRange[];
}

// Kept as the host's answer gives them: a vault search holds a hundred thousand hits and more.
export type VaultResult = FileHits;

export interface PendingVaultJump {
  filePath: string;
  query: string;
  hitIndex: number;
}

type ViewGetter = () => EditorView | null;

export interface SearchState {
  query: string;
  replaceValue: string;
  opts: SearchOptions;
  docMatches: DocMatch[];
  activeMatchIndex: number;
  vaultResults: VaultResult[];
  focusSearchInput: (() => void) | null;
  getEditorView: ViewGetter | null;
  editorViewGetters: Record<number, ViewGetter>;
  pendingVaultJump: PendingVaultJump | null;
  consumeVaultJump: (() => void) | null;
  setQuery(query: string): void;
  setReplaceValue(value: string): void;
  setOpts(opts: Partial<SearchOptions>): void;
  setDocMatches(matches: DocMatch[]): void;
  setActiveMatchIndex(index: number): void;
  setVaultResults(results: VaultResult[]): void;
  setFocusSearchInput(fn: (() => void) | null): void;
  setGetEditorView(getter: ViewGetter | null): void;
  registerEditorViewGetter(slot: number, getter: ViewGetter): void;
  unregisterEditorViewGetter(slot: number): void;
  setPendingVaultJump(jump: PendingVaultJump | null): void;
  setConsumeVaultJump(fn: (() => void) | null): void;
}

export const useSearchStore = create<SearchState>()((set, get) => ({
  query: "",
  replaceValue: "",
  opts: { fuzzy: false, caseSensitive: false, regex: false, vaultScope: false },
  docMatches: [],
  activeMatchIndex: -1,
  vaultResults: [],
  focusSearchInput: null,
  getEditorView: null,
  editorViewGetters: {},
  pendingVaultJump: null,
  consumeVaultJump: null,
  setQuery: (query) => set({ query, activeMatchIndex: query === "" ? -1 : 0 }),
  setReplaceValue: (replaceValue) => set({ replaceValue }),
  setOpts: (opts) => set({ opts: { ...get().opts, ...opts }, activeMatchIndex: 0 }),
  setDocMatches: (docMatches) => {
    const index = get().activeMatchIndex;
    const activeMatchIndex = docMatches.length === 0 ? -1 : Math.min(Math.max(index, 0), docMatches.length - 1);
    set({ docMatches, activeMatchIndex });
  },
  setActiveMatchIndex: (activeMatchIndex) => set({ activeMatchIndex }),
  setVaultResults: (vaultResults) => set({ vaultResults }),
  setFocusSearchInput: (focusSearchInput) => set({ focusSearchInput }),
  setGetEditorView: (getEditorView) => set({ getEditorView }),
  registerEditorViewGetter: (slot, getter) =>
    set({ editorViewGetters: { ...get().editorViewGetters, [slot]: getter } }),
  unregisterEditorViewGetter: (slot) => {
    const next = { ...get().editorViewGetters };
    delete next[slot];
    set({ editorViewGetters: next });
  },
  setPendingVaultJump: (pendingVaultJump) => set({ pendingVaultJump }),
  setConsumeVaultJump: (consumeVaultJump) => set({ consumeVaultJump }),
}));

export const searchStore = useSearchStore;

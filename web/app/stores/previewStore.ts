import { create } from "zustand";
import { countWords, previewText } from "../../editor/counting";
import { platform } from "../platform";

export interface PreviewEntry {
  mtime: number;
  preview: string;
  words: number;
}

export interface PreviewState {
  cache: Record<string, PreviewEntry>;
  loading: Set<string>;
  ensure(vaultRoot: string, path: string, modifiedAt: number): void;
  updateFromContent(path: string, text: string): void;
}

const MAX_READS = 6;
const queue: { vaultRoot: string; path: string; mtime: number; revision: number }[] = [];
const revisions = new Map<string, number>();
let inFlight = 0;

export const usePreviewStore = create<PreviewState>()((set, get) => {
  const pump = () => {
    while (inFlight < MAX_READS && queue.length) {
      const job = queue.shift()!;
      inFlight += 1;
      platform.fs
        .readFile(job.vaultRoot, job.path)
        .then((text) => {
          // A save since the read began already stored fresher text.
          if ((revisions.get(job.path) ?? 0) !== job.revision) return;
          set({
            cache: { ...get().cache, [job.path]: { mtime: job.mtime, preview: previewText(text), words: countWords(text) } },
          });
        })
        .catch(() => {})
        .finally(() => {
          inFlight -= 1;
          const loading = new Set(get().loading);
          loading.delete(job.path);
          set({ loading });
          pump();
        });
    }
  };
  return {
    cache: {},
    loading: new Set(),
    ensure: (vaultRoot, path, modifiedAt) => {
      const { cache, loading } = get();
      if (cache[path]?.mtime === modifiedAt || loading.has(path)) return;
      set({ loading: new Set(loading).add(path) });
      queue.push({ vaultRoot, path, mtime: modifiedAt, revision: revisions.get(path) ?? 0 });
      pump();
    },
    updateFromContent: (path, text) => {
      revisions.set(path, (revisions.get(path) ?? 0) + 1);
      const mtime = get().cache[path]?.mtime ?? -1;
      set({ cache: { ...get().cache, [path]: { mtime, preview: previewText(text), words: countWords(text) } } });
    },
  };
});

export const previewStore = usePreviewStore;

import { create } from "zustand";
import { countWords } from "../../editor/counting";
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

type Excerpt = (markdown: string) => string;
let excerpt: Excerpt | null = null;
let excerptLoading: Promise<Excerpt> | null = null;

/**
 * Loads what turns a document into its preview line. It needs the Markdown parser, which comes with
 * the editor's code after the first paint, so the page's start does not wait for it.
 */
export function loadPreviewReader(): Promise<Excerpt> {
  excerptLoading ??= import("../readerExcerpt").then(
    (m) => (excerpt = m.readerExcerpt),
    (err) => {
      excerptLoading = null; // tried again with the next preview
      throw err;
    },
  );
  return excerptLoading;
}

const queue: { vaultRoot: string; path: string; mtime: number; revision: number }[] = [];
const revisions = new Map<string, number>();
let inFlight = 0;

export const usePreviewStore = create<PreviewState>()((set, get) => {
  const pump = () => {
    while (inFlight < MAX_READS && queue.length) {
      const job = queue.shift()!;
      inFlight += 1;
      Promise.all([platform.fs.readFile(job.vaultRoot, job.path), excerpt ?? loadPreviewReader()])
        .then(([text, toPreview]) => {
          // A save since the read began already stored fresher text.
          if ((revisions.get(job.path) ?? 0) !== job.revision) return;
          set({
            cache: { ...get().cache, [job.path]: { mtime: job.mtime, preview: toPreview(text), words: countWords(text) } },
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
      const revision = (revisions.get(path) ?? 0) + 1;
      revisions.set(path, revision);
      const store = (preview: string) => {
        if (revisions.get(path) !== revision) return;
        const mtime = get().cache[path]?.mtime ?? -1;
        set({ cache: { ...get().cache, [path]: { mtime, preview, words: countWords(text) } } });
      };
      if (excerpt) return store(excerpt(text));
      // Saved before any preview was read: the count at once, the line as soon as its reader is here.
      store(get().cache[path]?.preview ?? "");
      loadPreviewReader().then((toPreview) => store(toPreview(text)), (err) => console.error("preview reader failed", err));
    },
  };
});

export const previewStore = usePreviewStore;

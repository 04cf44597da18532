// When an open document goes back to disk. Framework-free so the timing rules can be tested alone.

export const SAVE_DELAY_MS = 1000;
export const STATS_DELAY_MS = 200;
export const AUTO_RECORD_INTERVAL_MS = 600_000;

/** Where a document is written: its vault root (the folder of a loose file) and its path. */
export interface DocFile {
  vaultRoot: string;
  path: string;
  /** The file belongs to a real vault, which keeps snapshots (a loose file's folder does not). */
  inVault?: boolean;
}

export interface SaveTarget {
  /** Writes the text to the document's file (through the self-write guard). */
  write(file: DocFile, text: string): Promise<void>;
  /** The document as Markdown, taken at the moment of saving. */
  serialize(): string;
  setDirty(flag: boolean): void;
  saved?(file: DocFile, text: string): void;
  /** A write failed while the editor still shows the file; it stays dirty and is tried again. */
  failed?(file: DocFile, err: unknown): void;
  /** A write failed after the editor had moved on to another file: only this text is left. */
  stranded?(file: DocFile, text: string): void;
}

/**
 * Debounced, retrying saves of one panel.
 *
 * Every change bumps a generation; a completed write makes the panel clean only when nothing changed
 * since its text was taken. Marking it clean regardless would let a close, a flush or an outside-change
 * reload in the next second drop what was typed during the write.
 */
export class SaveScheduler {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private generation = 0;
  private savedGeneration = 0;
  private current: DocFile | null = null;

  constructor(
    private readonly target: SaveTarget,
    private readonly delay = SAVE_DELAY_MS,
  ) {}

  /** The file the editor's document belongs to; null while nothing savable is loaded. */
  get file(): DocFile | null {
    return this.current;
  }

  get dirty(): boolean {
    return this.generation !== this.savedGeneration;
  }

  /** A freshly loaded document: clean, and saved to `file` from now on. */
  attach(file: DocFile): void {
    this.cancel();
    this.current = file;
    this.generation = this.savedGeneration = 0;
  }

  /** The document no longer belongs to a file (another is loading, or it could not be read). */
  detach(): void {
    this.cancel();
    this.current = null;
    this.generation = this.savedGeneration = 0;
  }

  /** The file is gone: nothing more is written to it. The text not yet written, if any. */
  release(): { file: DocFile; text: string } | null {
    const file = this.current;
    const text = file && this.dirty ? this.target.serialize() : null;
    this.detach();
    return file && text !== null ? { file, text } : null;
  }

  changed(): void {
    if (this.current === null) return;
    this.generation += 1;
    this.target.setDirty(true);
    this.cancel();
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.save(false);
    }, this.delay);
  }

  /**
   * Saves at once; `force` saves a clean document too (Ctrl+S). The text is taken synchronously, so
   * a caller may replace the document right after calling this. Resolves false when the write failed;
   * the panel then stays dirty and the next edit, blur or Ctrl+S tries again.
   */
  async save(force: boolean): Promise<boolean> {
    this.cancel();
    const file = this.current;
    if (file === null || (!force && !this.dirty)) return true;
    const generation = this.generation;
    const text = this.target.serialize();
    try {
      await this.target.write(file, text);
    } catch (err) {
      console.error("save failed", file.path, err);
      if (this.current !== file) this.target.stranded?.(file, text);
      else this.target.failed?.(file, err);
      return false;
    }
    if (this.current === file) {
      this.savedGeneration = Math.max(this.savedGeneration, generation);
      if (!this.dirty) this.target.setDirty(false);
    }
    this.target.saved?.(file, text);
    return true;
  }

  cancel(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }
}

/** Restartable one-shot timer for work that follows typing (statistics, window moves). */
export class Debouncer {
  private timer: ReturnType<typeof setTimeout> | null = null;
  constructor(
    private readonly delay: number,
    private readonly run: () => void,
  ) {}
  trigger(): void {
    this.cancel();
    this.timer = setTimeout(() => {
      this.timer = null;
      this.run();
    }, this.delay);
  }
  cancel(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }
}

// The life of the document in one editor panel: loading, reloading, saving, statistics and focus.
// The React component only mounts it and forwards store changes.
import type { Node } from "prosemirror-model";
import { Selection, TextSelection, type EditorState, type Transaction } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import {
  createEditorState,
  documentStats,
  mountEditor,
  parseMarkdown,
  prepareFormulas,
  reconfigureEditorState,
  serializeMarkdown,
  type EditorOptions,
} from "../editor";
import { carryHighlight, searchHighlightKey } from "../search/searchHighlight";
import { AUTO_RECORD_INTERVAL_MS, Debouncer, STATS_DELAY_MS, SaveScheduler, type DocFile } from "./documentLife";
import { afterNextPaint } from "./afterPaint";
import { registerEditor } from "./editorRegistry";
import { reportFailure } from "./failures";
import { scrollIntoPlace } from "./headingScroll";
import { convertFileSrc, platform } from "./platform";
import { baseName, isAbsolutePath, parentDir, pathKey } from "./paths";
import { LEAVING_ERROR, writeDocument } from "./selfWriteGuard";
import { keepStrandedText } from "./strandedText";
import { useDisplayStore } from "./stores/displayStore";
import { useHistoryStore } from "./stores/historyStore";
import { usePanelStore, type OutlineItem, type PanelRecord, type Slot } from "./stores/panelStore";
import { usePreviewStore } from "./stores/previewStore";
import { useSearchStore } from "./stores/searchStore";
import { useToastStore } from "./stores/toastStore";
import { useVaultStore } from "./stores/vaultStore";

export type PanelStatus = "empty" | "loading" | "ready" | "unreadable";

export const HEADING_SCROLL_MARGIN = 16;

export function outlineOf(doc: Node): OutlineItem[] {
  const items: OutlineItem[] = [];
  doc.forEach((node, offset) => {
    if (node.type.name === "heading") items.push({ text: node.textContent, level: Number(node.attrs.level) || 1, pos: offset });
  });
  return items;
}

export type VaultJumpHandler = (view: EditorView, query: string, hitIndex: number) => void;
let vaultJumpHandler: VaultJumpHandler | null = null;

/** Installed by the find panel: selects the match of a vault hit once its file is shown. */
export function setVaultJumpHandler(handler: VaultJumpHandler | null): void {
  vaultJumpHandler = handler;
}

/** The vault root a panel's file is written against; a loose file's own folder. */
function currentRoot(path: string): string {
  const vault = useVaultStore.getState().current;
  return vault ? vault.path : parentDir(path);
}

function docFile(path: string): DocFile {
  const vault = useVaultStore.getState().current;
  return { vaultRoot: currentRoot(path), path, inVault: Boolean(vault && vault.kind !== "loose") };
}

export class PanelController {
  private view: EditorView;
  private readonly scheduler: SaveScheduler;
  private readonly stats: Debouncer;
  private readonly autoRecord: ReturnType<typeof setInterval>;
  private readonly unregister: () => void;
  private readonly onKeyDown: (e: KeyboardEvent) => void;
  private loadToken = 0;
  private record: PanelRecord | null = null;
  private file: DocFile | null = null;
  private disposed = false;
  /** The last save of this document failed; the writer has been told. */
  private saveFailing = false;
  /** The keyboard is wanted here once the document being loaded is in. */
  private wantsFocus = false;
  private endHeadingScroll: () => void = () => {};

  constructor(
    private readonly slot: Slot,
    private readonly place: HTMLElement,
    private readonly scrollBox: () => HTMLElement | null,
    private readonly onStatus: (status: PanelStatus) => void,
  ) {
    this.scheduler = new SaveScheduler({
      write: (file, text) => writeDocument(file.vaultRoot, file.path, text),
      serialize: () => serializeMarkdown(this.view.state.doc),
      setDirty: (flag) => usePanelStore.getState().setDirty(flag, this.slot),
      saved: (file, text) => {
        this.saveFailing = false;
        usePreviewStore.getState().updateFromContent(file.path, text);
      },
      failed: (file, err) => this.saveFailed(file, err),
      stranded: (file, text) => void keepStrandedText(file, text),
    });
    this.stats = new Debouncer(STATS_DELAY_MS, () => this.publishStats());
    this.view = this.mount(this.newState(""));
    this.unregister = registerEditor(slot, {
      reinit: () => this.reinit(),
      reconfigure: () => this.reconfigure(),
      getView: this.getView,
      flush: () => this.scheduler.save(false),
      markdown: () => (this.disposed ? null : serializeMarkdown(this.view.state.doc)),
      release: () => {
        // Typed while the file was going: kept in its history rather than written back.
        const left = this.scheduler.release();
        if (left) void keepStrandedText(left.file, left.text);
      },
      focus: () => this.requestFocus(),
    });
    useSearchStore.getState().registerEditorViewGetter(slot, this.getView);
    this.autoRecord = setInterval(() => {
      const { panels, focusedPanel } = usePanelStore.getState();
      const record = panels[this.slot];
      if (record && !record.readonly && focusedPanel === this.slot) void useHistoryStore.getState().saveAuto();
    }, AUTO_RECORD_INTERVAL_MS);
    this.onKeyDown = (e) => {
      if (!(e.ctrlKey || e.metaKey) || e.altKey || e.key.toLowerCase() !== "s") return;
      const { panels, focusedPanel } = usePanelStore.getState();
      if (focusedPanel !== this.slot) return;
      e.preventDefault();
      if (panels[this.slot] && !panels[this.slot]!.readonly) {
        this.saveFailing = false; // asked for: a failure is told again
        void this.scheduler.save(true);
      }
    };
    window.addEventListener("keydown", this.onKeyDown);
  }

  readonly getView = (): EditorView | null => (this.disposed ? null : this.view);

  private toast(message: string): void {
    useToastStore.getState().show(message, "err");
  }

  /** The editor's plugins as the display settings want them now. */
  private editorOptions(): EditorOptions {
    return {
      markdownInput: useDisplayStore.getState().markdownInput,
      images: {
        save: (name, bytes) => {
          const file = this.scheduler.file;
          if (!file) return Promise.reject(new Error("no document"));
          return platform.fs.saveImageToVault(file.vaultRoot, name, bytes);
        },
        failed: (name, error) => reportFailure(`上传图片「${name}」`, error),
        ignored: () => this.toast("只能插入图片文件"),
      },
    };
  }

  private newState(markdown: string | Node) {
    return createEditorState(typeof markdown === "string" ? parseMarkdown(markdown) : markdown, this.editorOptions());
  }

  private get focused(): boolean {
    return usePanelStore.getState().focusedPanel === this.slot;
  }

  private mount(state: EditorState): EditorView {
    return mountEditor(this.place, state, {
      scrollRoot: this.scrollBox() ?? undefined,
      resolveImageSrc: (src) => this.resolveImageSrc(src),
      vaultRoot: () => this.file?.vaultRoot ?? null,
      isFocusedPanel: () => this.focused,
      dispatch: (view, tr) => this.dispatch(view, tr),
      editable: () => this.scheduler.file !== null,
      openLink: (href) => void platform.shell.openUrl(href).catch((error) => reportFailure("打开链接", error)),
      onFocusChange: (focused) => {
        if (focused) usePanelStore.getState().setFocusedPanel(this.slot);
        else if (this.scheduler.dirty) void this.scheduler.save(false);
      },
    });
  }

  private resolveImageSrc(src: string): string {
    if (/^[a-z][a-z0-9+.-]*:/i.test(src) && !/^[A-Za-z]:[\\/]/.test(src)) return src;
    if (isAbsolutePath(src)) return convertFileSrc(src);
    const path = this.file?.path ?? this.record?.path;
    return path ? platform.fs.toRenderUrl(this.file?.vaultRoot ?? currentRoot(path), src) : src;
  }

  private dispatch(view: EditorView, tr: Transaction): void {
    const before = view.state;
    view.updateState(before.apply(tr));
    this.publishMatches(before);
    if (tr.docChanged) this.scheduler.changed();
    if ((tr.docChanged || tr.selectionSet) && this.focused) this.stats.trigger();
  }

  /** The slot's record changed; a new path means a new document. */
  setRecord(record: PanelRecord | null): void {
    const previous = this.record;
    this.record = record;
    if (previous?.path === record?.path && Boolean(previous?.readonly) === Boolean(record?.readonly)) return;
    void this.load(record);
  }

  private async load(record: PanelRecord | null): Promise<void> {
    const token = ++this.loadToken;
    // What was typed into the previous document goes to the previous file before anything else.
    void this.scheduler.save(false);
    // Emptied while still editable: making a large drawn document read-only costs WebKit a
    // restyle of every node in it, an empty one costs nothing.
    this.replaceState(this.newState(""));
    this.scheduler.detach();
    this.file = null;
    this.view.setProps({});
    if (!record) {
      this.wantsFocus = false;
      this.onStatus("empty");
      if (this.focused) this.publishStats();
      return;
    }
    this.onStatus("loading");
    const file = docFile(record.path);
    let text: string;
    try {
      text = await platform.fs.readFile(file.vaultRoot, file.path);
    } catch (err) {
      if (token !== this.loadToken || this.disposed) return;
      console.error("read failed", record.path, err);
      this.wantsFocus = false;
      // The editor was emptied when the load began, so the previous file's text never shows (or
      // saves) under the new path; its outline and counts go too.
      this.onStatus("unreadable");
      if (this.focused) this.publishStats();
      return;
    }
    if (token !== this.loadToken || this.disposed) return;
    const doc = parseMarkdown(text);
    await prepareFormulas(doc);
    if (token !== this.loadToken || this.disposed) return;
    this.file = file;
    this.saveFailing = false;
    if (!record.readonly) this.scheduler.attach(file);
    this.replaceState(this.newState(doc));
    this.onStatus("ready");
    if (this.wantsFocus) {
      this.wantsFocus = false;
      this.view.focus();
    }
    if (this.focused) this.publishFocus();
    else this.consumeVaultJump();
  }

  /** Focuses the editor now when the slot's document is in, else as soon as it has loaded. */
  private requestFocus(): void {
    const wanted = usePanelStore.getState().panels[this.slot];
    if (!wanted) return;
    if (this.file?.path === wanted.path) this.view.focus();
    else this.wantsFocus = true;
  }

  /** Tells the writer once per run of failures; autosave tries again with the next change. */
  private saveFailed(file: DocFile, err: unknown): void {
    // A file on its way to the trash: what was typed is kept once it has gone.
    if (err === LEAVING_ERROR || this.saveFailing) return;
    this.saveFailing = true;
    reportFailure(`保存「${baseName(file.path)}」`, err);
  }

  /** Carries out the find panel's pending jump when it is for this panel's file. */
  private consumeVaultJump(): void {
    const search = useSearchStore.getState();
    const jump = search.pendingVaultJump;
    if (!jump || !this.file || pathKey(jump.filePath) !== pathKey(this.file.path)) return;
    search.setPendingVaultJump(null);
    vaultJumpHandler?.(this.view, jump.query, jump.hitIndex);
  }

  /** The file changed on disk (outside change or restored snapshot): read it again, keep the cursor. */
  async reload(): Promise<void> {
    const file = this.scheduler.file;
    if (!file || this.record?.readonly) return;
    const token = this.loadToken;
    let text: string;
    try {
      text = await platform.fs.readFile(file.vaultRoot, file.path);
    } catch {
      return;
    }
    // A newer load, or typing since the change was seen, wins over the disk.
    if (token !== this.loadToken || this.disposed || this.scheduler.dirty) return;
    const anchor = this.view.state.selection.anchor;
    const fresh = this.newState(text);
    const at = Math.min(anchor, fresh.doc.content.size);
    this.replaceState(fresh.apply(fresh.tr.setSelection(Selection.near(fresh.doc.resolve(at)))));
    if (this.focused) this.publishStats();
  }

  private replaceState(state: EditorState): void {
    const before = this.view.state;
    this.view.updateState(carryHighlight(before, state));
    this.publishMatches(before);
  }

  /** The find panel lists the focused editor's matches. */
  private publishMatches(before: EditorState | null): void {
    const now = searchHighlightKey.getState(this.view.state);
    const previous = before ? searchHighlightKey.getState(before)?.matches : undefined;
    // Without a query every keystroke finds a fresh empty list: nothing to tell the find panel.
    const unchanged = previous === now?.matches || (previous?.length === 0 && now?.matches.length === 0);
    if (!now || !this.focused || unchanged) return;
    useSearchStore.getState().setDocMatches(now.matches);
  }

  /** This slot became the focused one. */
  publishFocus(): void {
    const search = useSearchStore.getState();
    search.setGetEditorView(this.getView);
    search.setConsumeVaultJump(this.consume);
    this.publishMatches(null);
    usePanelStore.getState().setScrollToHeading((pos) => this.scrollToHeading(pos));
    this.publishStatsAfterPaint();
    this.consumeVaultJump();
  }

  /**
   * A long document's outline and counts take a while to work out and to draw: the frame that shows
   * the document does not wait for them, they follow in the next.
   */
  private publishStatsAfterPaint(): void {
    void afterNextPaint().then(() => this.publishStats());
  }

  private readonly consume = () => this.consumeVaultJump();

  /** This slot stopped being the focused one. */
  withdrawFocus(): void {
    this.stats.cancel();
    const search = useSearchStore.getState();
    if (search.getEditorView === this.getView) search.setGetEditorView(null);
    if (search.consumeVaultJump === this.consume) search.setConsumeVaultJump(null);
  }

  private publishStats(): void {
    if (this.disposed || !this.focused) return;
    const { doc, selection } = this.view.state;
    const selected = selection.empty ? "" : doc.textBetween(selection.from, selection.to, "\n");
    const panels = usePanelStore.getState();
    panels.setOutlineItems(outlineOf(doc));
    // Nothing loaded (empty slot, file still loading or unreadable): no counts to show.
    panels.setWordCountStats(this.file ? documentStats(doc, selected) : null);
  }

  private scrollToHeading(pos: number): void {
    const { doc } = this.view.state;
    if (pos < 0 || pos >= doc.content.size) return;
    // Focus and caret first: placing them once the smooth scroll runs would cut it short.
    this.view.focus();
    this.view.dispatch(this.view.state.tr.setSelection(TextSelection.near(doc.resolve(Math.min(pos + 1, doc.content.size)))));
    this.endHeadingScroll();
    const box = this.scrollBox();
    const target = this.view.nodeDOM(pos);
    if (box && target instanceof HTMLElement) this.endHeadingScroll = scrollIntoPlace(box, target, HEADING_SCROLL_MARGIN);
  }

  private reinit(): void {
    const box = this.scrollBox();
    const scrollTop = box?.scrollTop ?? 0;
    const state = this.view.state;
    this.view.destroy();
    this.view = this.mount(state);
    if (box) box.scrollTop = scrollTop;
  }

  private reconfigure(): void {
    const box = this.scrollBox();
    const scrollTop = box?.scrollTop ?? 0;
    this.replaceState(reconfigureEditorState(this.view.state, this.editorOptions()));
    if (box) box.scrollTop = scrollTop;
  }

  /** A press in the editor's box makes its slot the focused one. */
  pressed(): void {
    usePanelStore.getState().setFocusedPanel(this.slot);
  }

  dispose(): void {
    this.endHeadingScroll();
    void this.scheduler.save(false);
    this.scheduler.detach();
    this.stats.cancel();
    clearInterval(this.autoRecord);
    window.removeEventListener("keydown", this.onKeyDown);
    this.unregister();
    useSearchStore.getState().unregisterEditorViewGetter(this.slot);
    this.withdrawFocus();
    if (this.focused) usePanelStore.getState().setScrollToHeading(null);
    this.disposed = true;
    this.view.destroy();
  }
}

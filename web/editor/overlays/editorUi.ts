// The floating controls of one editor view: selection toolbar, menus, boxes and dialogs. They are
// drawn by one React root in the document body, created the first time something opens, and end
// with the view.
import { TextSelection } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { createElement } from "react";
import type { Root } from "react-dom/client";
import { createStore, type StoreApi } from "zustand/vanilla";
import { EDGE, boxOf, type Box, type Size } from "../menus/placement";

/** What the editor needs from the panel that hosts it. */
export interface EditorHost {
  /** The folder image sources are relative to; null while no file is loaded. */
  vaultRoot(): string | null;
  /** This editor's panel is the focused one (keys handled on the whole page go to it). */
  isFocusedPanel(): boolean;
}

export type Overlay =
  | { kind: "insertMenu"; x: number; y: number }
  | { kind: "imageMenu"; pos: number; x: number; y: number }
  | { kind: "linkBox" }
  | { kind: "imageDialog"; replacePos: number | null }
  | { kind: "languagePicker"; pos: number; anchor: Box }
  | { kind: "footnote"; pos: number; anchor: Box; editing: boolean };

/** The selection's first and last character when the toolbar was shown. */
export interface ToolbarAnchor {
  first: Box;
  last: Box;
}

export interface OverlayState {
  toolbar: ToolbarAnchor | null;
  overlay: Overlay | null;
  /** Bumped by every transaction while something is shown, so active states follow the selection. */
  revision: number;
}

/** How long the footnote popover stays after the pointer leaves the badge and the popover. */
export const FOOTNOTE_LINGER_MS = 120;

const uis = new WeakMap<EditorView, EditorUi>();

export class EditorUi {
  readonly store: StoreApi<OverlayState> = createStore<OverlayState>(() => ({ toolbar: null, overlay: null, revision: 0 }));
  private viewRef: EditorView | null = null;
  private container: HTMLElement | null = null;
  private root: Root | null = null;
  private rootLoad: Promise<void> | null = null;
  private destroyed = false;
  private footnoteTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly docListeners = new Set<() => void>();

  constructor(readonly host: EditorHost) {
    window.addEventListener("keydown", this.onKeyDown);
  }

  static of(view: EditorView): EditorUi | undefined {
    return uis.get(view);
  }

  attach(view: EditorView): void {
    this.viewRef = view;
    uis.set(view, this);
  }

  get view(): EditorView {
    return this.viewRef!;
  }

  /** The editor card the controls stay inside: the panel that shows this editor. */
  card(): Box {
    const panel = this.view.dom.closest(".editor-panel") ?? this.view.dom;
    return boxOf(panel.getBoundingClientRect());
  }

  /** The largest a floating control may be and still keep 8 px inside the card. */
  room(): Size {
    const card = this.card();
    return { width: Math.max(0, card.right - card.left - 2 * EDGE), height: Math.max(0, card.bottom - card.top - 2 * EDGE) };
  }

  get editable(): boolean {
    return Boolean(this.viewRef && !this.viewRef.isDestroyed && this.viewRef.editable);
  }

  // ---- what is shown ----

  showToolbar(visible: boolean): void {
    if (!visible) {
      if (this.store.getState().toolbar) this.store.setState({ toolbar: null });
      return;
    }
    const { from, to } = this.view.state.selection;
    const first = this.view.coordsAtPos(from, 1);
    const last = this.view.coordsAtPos(to, -1);
    this.ensureRoot();
    this.store.setState({ toolbar: { first: boxOf(first), last: boxOf(last) } });
  }

  open(overlay: Overlay): void {
    this.cancelFootnoteTimer();
    this.ensureRoot();
    this.store.setState({ overlay });
  }

  /** Closes the overlay; `refocus` gives the editor its focus back. */
  close(refocus = false): void {
    this.cancelFootnoteTimer();
    if (this.store.getState().overlay) this.store.setState({ overlay: null });
    if (refocus && !this.view.isDestroyed) this.view.focus();
  }

  /** Runs after every transaction the view applies. */
  afterTransaction(docChanged: boolean): void {
    const { toolbar, overlay, revision } = this.store.getState();
    if (toolbar || overlay) this.store.setState({ revision: revision + 1 });
    if (docChanged) for (const listener of this.docListeners) listener();
  }

  /** Node views that draw from the whole document (the table of contents) hear of its changes. */
  onDocChange(listener: () => void): () => void {
    this.docListeners.add(listener);
    return () => this.docListeners.delete(listener);
  }

  // ---- footnote popover: hover shows it, leaving both badge and popover hides it ----

  footnoteHover(pos: number, badge: Element): void {
    this.cancelFootnoteTimer();
    const current = this.store.getState().overlay;
    if (current && (current.kind !== "footnote" || current.editing)) return;
    this.open({ kind: "footnote", pos, anchor: boxOf(badge.getBoundingClientRect()), editing: false });
  }

  footnoteLeave(): void {
    const current = this.store.getState().overlay;
    if (current?.kind !== "footnote" || current.editing) return;
    this.cancelFootnoteTimer();
    this.footnoteTimer = setTimeout(() => this.close(), FOOTNOTE_LINGER_MS);
  }

  footnoteStay(): void {
    this.cancelFootnoteTimer();
  }

  private cancelFootnoteTimer(): void {
    if (this.footnoteTimer !== null) clearTimeout(this.footnoteTimer);
    this.footnoteTimer = null;
  }

  // ---- events from the editor ----

  /**
   * Right-click: the image menu over an image (opened by its view), nothing over blocks with
   * controls of their own, the insert menu elsewhere. The web view's own menu never shows.
   */
  contextMenu(event: MouseEvent): void {
    const handled = event.defaultPrevented;
    event.preventDefault();
    if (handled || !this.editable) return;
    const target = event.target as Element | null;
    if (target?.closest(".pm-code-block, .pm-footnote-def, .pm-math-inline, .pm-math-block, .pm-toc, .pm-image")) return;
    // The menu acts at the pointer unless the press fell inside the selection.
    const view = this.view;
    const at = view.posAtCoords({ left: event.clientX, top: event.clientY });
    const { from, to } = view.state.selection;
    if (at && (at.pos < from || at.pos > to || view.state.selection.empty))
      view.dispatch(view.state.tr.setSelection(TextSelection.near(view.state.doc.resolve(at.pos))));
    view.focus();
    this.open({ kind: "insertMenu", x: event.clientX, y: event.clientY });
  }

  private readonly onKeyDown = (event: KeyboardEvent): void => {
    if (!(event.ctrlKey || event.metaKey) || event.altKey || event.key.toLowerCase() !== "k") return;
    if (!this.viewRef || !this.editable || !this.host.isFocusedPanel()) return;
    event.preventDefault();
    this.open({ kind: "linkBox" });
  };

  // ---- life ----

  private ensureRoot(): void {
    if (this.root || this.rootLoad || this.destroyed) return;
    this.container = document.createElement("div");
    this.container.className = "pm-overlays";
    document.body.append(this.container);
    const container = this.container;
    // The controls' code loads with the first of them; typing never waits for it.
    this.rootLoad = Promise.all([import("react-dom/client"), import("./EditorOverlays")]).then(([client, { EditorOverlays }]) => {
      if (this.destroyed) return;
      this.root = client.createRoot(container);
      this.root.render(createElement(EditorOverlays, { ui: this }));
    });
  }

  /** Resolves once the controls are drawn (tests wait for it). */
  async ready(): Promise<void> {
    await this.rootLoad;
  }

  destroy(): void {
    this.destroyed = true;
    this.cancelFootnoteTimer();
    window.removeEventListener("keydown", this.onKeyDown);
    this.docListeners.clear();
    this.root?.unmount();
    this.container?.remove();
    this.root = null;
  }
}

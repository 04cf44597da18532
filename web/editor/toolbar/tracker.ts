// When the selection toolbar shows: only after the mouse, never for keyboard selections. It looks
// at the selection 10 ms after every mouse release in the page, and hides on a mouse press in the
// editor or when the editor loses the focus to anything but the toolbar itself.
import type { EditorState } from "prosemirror-state";
import { Plugin, PluginKey, TextSelection } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { documentSchema } from "../schema";
import { EditorUi } from "../overlays/editorUi";

export const bubbleToolbarKey = new PluginKey("bubbleToolbar");

/** Class of the toolbar's outermost element; focus moving into it keeps the toolbar. */
export const TOOLBAR_CLASS = "pm-toolbar";

export const TRACK_DELAY_MS = 10;

export type ToolbarCallback = (view: EditorView, visible: boolean) => void;

const NO_TOOLBAR = new Set([documentSchema.nodes.code_block, documentSchema.nodes.footnote_def]);

/** A non-empty text selection that neither starts nor ends in a code block or footnote definition. */
export function wantsToolbar(state: EditorState): boolean {
  const { selection } = state;
  if (!(selection instanceof TextSelection) || selection.empty) return false;
  return !NO_TOOLBAR.has(selection.$from.parent.type) && !NO_TOOLBAR.has(selection.$to.parent.type);
}

const insideToolbar = (target: EventTarget | null) => target instanceof Element && target.closest(`.${TOOLBAR_CLASS}`) !== null;

class Tracker {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private shown = false;

  constructor(
    private readonly view: EditorView,
    private readonly onChange: ToolbarCallback,
  ) {
    document.addEventListener("mouseup", this.released);
    view.dom.addEventListener("mousedown", this.pressed);
    view.dom.addEventListener("blur", this.blurred);
  }

  private set(visible: boolean): void {
    if (!visible && !this.shown) return;
    this.shown = visible;
    this.onChange(this.view, visible);
  }

  private readonly released = (event: MouseEvent) => {
    if (insideToolbar(event.target)) return;
    this.cancel();
    this.timer = setTimeout(() => {
      this.timer = null;
      const { view } = this;
      if (view.isDestroyed) return;
      this.set(view.editable && view.hasFocus() && wantsToolbar(view.state));
    }, TRACK_DELAY_MS);
  };

  private readonly pressed = () => {
    this.cancel();
    this.set(false);
  };

  private readonly blurred = (event: FocusEvent) => {
    if (!insideToolbar(event.relatedTarget)) this.set(false);
  };

  private cancel(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  destroy(): void {
    this.cancel();
    document.removeEventListener("mouseup", this.released);
    this.view.dom.removeEventListener("mousedown", this.pressed);
    this.view.dom.removeEventListener("blur", this.blurred);
    this.set(false);
  }
}

const showInEditorUi: ToolbarCallback = (view, visible) => EditorUi.of(view)?.showToolbar(visible);

/** The selection-toolbar tracker; by default it shows the toolbar of the view's own controls. */
export function bubbleToolbar(onChange: ToolbarCallback = showInEditorUi): Plugin {
  return new Plugin({ key: bubbleToolbarKey, view: (view) => new Tracker(view, onChange) });
}

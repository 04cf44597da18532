import { TextSelection, type EditorState, type Transaction } from "prosemirror-state";
import { EditorView, type DirectEditorProps } from "prosemirror-view";
import "./editor.css";
import "./nodeviews/nodeviews.css";
import { linkPlugin } from "./links";
import { handleEditorPaste } from "./paste";
import { EditorUi } from "./overlays/editorUi";
import { CodeBlockView } from "./nodeviews/codeBlock";
import { FootnoteDefView, FootnoteRefView } from "./nodeviews/footnote";
import { ImageView } from "./nodeviews/image";
import { BlockMathView, InlineMathView, NearViewDrawer } from "./nodeviews/math";
import { TaskItemView } from "./nodeviews/taskItem";
import { TocView } from "./nodeviews/toc";
import { installTopLevelUpdate } from "./topLevelUpdate";

export interface MountOptions {
  /** Turns an image source that is not a web address into a URL the page may load. */
  resolveImageSrc(src: string): string;
  dispatch?(view: EditorView, tr: Transaction): void;
  editable?(): boolean;
  onFocusChange?(focused: boolean): void;
  /** Opens a link's target (Ctrl-click); the target as the document holds it. */
  openLink?(href: string): void;
  /**
   * The element the editor scrolls in. Given, formulas are drawn only once they come near its
   * visible part: typeset formulas are almost half the elements of a formula-rich document, and
   * laying them all out is most of the time it takes to show a long one.
   */
  scrollRoot?: HTMLElement;
  /** The folder image sources are relative to (image dialog and image menu); null while none. */
  vaultRoot?(): string | null;
  /** This editor's panel is the focused one: page-wide keys (Ctrl+K) go to it. */
  isFocusedPanel?(): boolean;
}

/** An editor view that takes its floating controls and its formula drawer with it when it goes. */
class ControlledEditorView extends EditorView {
  constructor(
    place: HTMLElement,
    props: DirectEditorProps,
    private readonly ui: EditorUi,
    private readonly drawer: NearViewDrawer | null,
  ) {
    super(place, props);
  }
  override destroy(): void {
    super.destroy();
    this.ui.destroy();
    this.drawer?.disconnect();
  }
}

/** The ProseMirror view for an editor state, with its node views, menus, boxes and dialogs. */
export function mountEditor(place: HTMLElement, state: EditorState, options: MountOptions): EditorView {
  // The drawer lives as long as the view, not as long as a state: loading another document
  // replaces the state (and every plugin view) but must keep drawing its formulas.
  const drawer = options.scrollRoot ? new NearViewDrawer(options.scrollRoot) : null;
  const ui = new EditorUi({
    vaultRoot: () => options.vaultRoot?.() ?? null,
    isFocusedPanel: () => options.isFocusedPanel?.() ?? true,
  });
  // Text the writer typed into a text block is already on screen: the engine put the caret into
  // view as it inserted it. Scrolling again would measure the long page right after the change.
  let typedInPlace = false;
  const view = new ControlledEditorView(
    place,
    {
      state,
      handleTextInput(view) {
        const { selection } = view.state;
        typedInPlace = selection instanceof TextSelection && selection.$from.sameParent(selection.$to);
        return false;
      },
      handleScrollToSelection: () => typedInPlace,
      attributes: { class: "pm-editor" },
      plugins: options.openLink ? [linkPlugin(options.openLink)] : [],
      handlePaste: handleEditorPaste,
      editable: () => options.editable?.() ?? true,
      dispatchTransaction(this: EditorView, tr: Transaction) {
        const before = this.state.doc;
        try {
          if (options.dispatch) options.dispatch(this, tr);
          else this.updateState(this.state.apply(tr));
        } finally {
          typedInPlace = false;
        }
        ui.afterTransaction(this.state.doc !== before);
      },
      nodeViews: {
        math_inline: (node, view, getPos) => new InlineMathView(node, view, getPos, drawer),
        math_block: (node, view, getPos) => new BlockMathView(node, view, getPos, drawer),
        image: (node, view, getPos) => new ImageView(node, view, getPos, (src) => options.resolveImageSrc(src), ui),
        footnote_ref: (node, view, getPos) => new FootnoteRefView(node, view, getPos, ui),
        footnote_def: (node, view) => new FootnoteDefView(node, view),
        task_item: (node, view, getPos) => new TaskItemView(node, view, getPos),
        code_block: (node, view, getPos) => new CodeBlockView(node, view, getPos, ui),
        toc: (node, view, getPos) => new TocView(node, view, getPos, ui),
      },
      handleDOMEvents: {
        focus: () => {
          options.onFocusChange?.(true);
          return false;
        },
        blur: () => {
          options.onFocusChange?.(false);
          return false;
        },
        contextmenu: (_view, event) => {
          ui.contextMenu(event);
          return true;
        },
        // The web view never follows a link itself (a read-only preview would try); links open
        // only through the host, which checks their address.
        click: (_view, event) => {
          if ((event.target as Element | null)?.closest?.("a")) event.preventDefault();
          return false;
        },
      },
    },
    ui,
    drawer,
  );
  ui.attach(view);
  installTopLevelUpdate(view);
  return view;
}

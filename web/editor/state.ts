import type { Node } from "prosemirror-model";
import { history } from "prosemirror-history";
import { EditorState, type Plugin } from "prosemirror-state";
import { columnResizing } from "prosemirror-tables";
import { searchHighlight } from "../search/searchHighlight";
import { footnotePlugin } from "./footnotes";
import { imageUploadPlugin, type ImageUploader } from "./imageUpload";
import { markdownInputRules } from "./inputRules";
import { editorKeymap } from "./keymap";
import { placeholderPlugin } from "./placeholder";
import { tableEditingPlugin } from "./tableEditing";
import { bubbleToolbar } from "./toolbar/tracker";

export interface EditorOptions {
  /** The Markdown typing rules (the `markdownInput` display setting). */
  markdownInput?: boolean;
  /** Stores pasted and dropped pictures; without one a picture paste reports a failure. */
  images?: ImageUploader;
}

const noUploads: ImageUploader = {
  save: () => Promise.reject(new Error("no place to store pictures")),
  failed: (name, error) => console.error("picture not stored", name, error),
  ignored: () => {},
};

/**
 * The editor's plugins, in the order their handlers are asked. Plugins keyed by a shared key
 * (history, tables, picture uploads, footnotes, find highlights) keep their state when the list is rebuilt.
 */
export function editorPlugins(options: EditorOptions = {}): Plugin[] {
  const plugins = [
    history(),
    columnResizing(),
    tableEditingPlugin(),
    editorKeymap(),
    placeholderPlugin(),
    imageUploadPlugin(options.images ?? noUploads),
    footnotePlugin(),
    searchHighlight(),
  ];
  if (options.markdownInput) plugins.push(markdownInputRules());
  plugins.push(bubbleToolbar());
  return plugins;
}

/** A fresh editor state for a loaded document. */
export function createEditorState(doc: Node, options: EditorOptions = {}): EditorState {
  return EditorState.create({ doc, plugins: editorPlugins(options) });
}

/** The same document, selection and undo history under a rebuilt plugin list. */
export function reconfigureEditorState(state: EditorState, options: EditorOptions): EditorState {
  return state.reconfigure({ plugins: editorPlugins(options) });
}

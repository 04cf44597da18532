// The page's only reader and writer of Markdown, and the editor built on the same schema.
export { documentSchema } from "./schema";
export { parseMarkdown } from "./parse";
export { serializeMarkdown } from "./serialize";
export { countWords, documentStats, previewText, formatCount, type DocumentStats } from "./counting";
export { createEditorState, reconfigureEditorState, type EditorOptions } from "./state";
export type { ImageUploader } from "./imageUpload";
export { mountEditor, type MountOptions } from "./view";
export { prepareFormulas } from "./nodeviews/math";

// The reference the export bench measures against, bundled and run inside the app's page: the
// export renderer's own markdown-it (with KaTeX) and DOMPurify, on the same Markdown text.
import { md } from "../web/export/render/markdown";
import { sanitizeHtml } from "../web/export/render/sanitize";

(window as unknown as { __exportReference: (text: string) => number }).__exportReference = (text) =>
  sanitizeHtml(md.render(text)).length;

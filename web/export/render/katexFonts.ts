// KaTeX's fonts as data URLs: a module of its own, loaded only when a file is exported.
export const katexFontData = import.meta.glob<string>("/node_modules/katex/dist/fonts/*.woff2", {
  query: "?inline",
  import: "default",
  eager: true,
});

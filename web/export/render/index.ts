// The shared HTML module every export builds on.
export { renderBody, renderBodyElement, headingSlug, contentsList } from "./body";
export { buildStyles, MONO_STACK, type EditorLook, type HeadingAlign } from "./styles";
export { readThemeTokens, standardPalette, STANDARD_PALETTES, type ThemeTokens, type StandardPalette, type StandardPaletteName } from "./theme";
export { inlineImages } from "./images";
export { collectFontFaces } from "./fonts";
export { katexCss, embeddedKatexCss } from "./katex";
export { md } from "./markdown";

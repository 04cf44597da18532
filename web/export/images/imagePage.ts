// The page every exported image is drawn from.
import { collectFontFaces } from "../render/fonts";
import { katexCss } from "../render/katex";

/** A UTF-8 zh-CN page carrying the page's font faces, the given styles, then KaTeX's. */
export function imagePage(styles: string[], body: string): string {
  const sheets = [collectFontFaces(), ...styles, katexCss].map((css) => `<style>\n${css}\n</style>\n`).join("");
  return `<!DOCTYPE html>\n<html lang="zh-CN">\n<head>\n<meta charset="UTF-8">\n${sheets}</head>\n<body>${body}</body>\n</html>\n`;
}

export interface WordStats {
  words: number;
  readingMinutes: number;
}

export function wordHint(stats: WordStats): string {
  return `${stats.words} 字 · 约 ${stats.readingMinutes} 分钟阅读`;
}

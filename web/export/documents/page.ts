// The frame every exported HTML page shares.
import { md } from "../render/markdown";

export interface PageParts {
  title: string;
  styles: string[];
  body: string;
  /** Markup placed before the content column (a cover, a contents page). */
  before?: string;
}

export function htmlPage({ title, styles, body, before = "" }: PageParts): string {
  return (
    `<!DOCTYPE html>\n<html lang="zh-CN">\n<head>\n<meta charset="UTF-8">\n` +
    `<meta name="viewport" content="width=device-width, initial-scale=1">\n` +
    `<title>${md.utils.escapeHtml(title)}</title>\n` +
    styles.map((css) => `<style>\n${css}\n</style>\n`).join("") +
    `</head>\n<body>\n${before}<div class="quarn-content">\n${body}\n</div>\n</body>\n</html>\n`
  );
}

/** A text as a CSS string literal that cannot end its string, rule or style element. */
export function cssString(text: string): string {
  return `"${text.replace(/[\\"<>\r\n]/g, (c) => `\\${c.charCodeAt(0).toString(16)} `)}"`;
}

// The single-file HTML documents of the html-basic and html-standard cards.
import type { Node } from "prosemirror-model";
import { renderBody } from "../render/body";
import { katexCssFor, type KatexSource } from "../render/katex";
import { buildStyles } from "../render/styles";
import { readThemeTokens, standardPalette } from "../render/theme";
import { htmlPage } from "./page";
import { SANS_STACK, standardHtmlStyles } from "./standardStyles";

export const HTML_DOCUMENT_TITLE = "导出文档";
export const HTML_DOCUMENT_WIDTH = 760;

/** The editor's current theme on a centred reading column. */
export async function buildBasicHtml(doc: Node, vaultRoot: string, katex: KatexSource = "embedded"): Promise<string> {
  const [body, katexStyles] = await Promise.all([renderBody(doc, vaultRoot), katexCssFor(katex)]);
  const styles = buildStyles(readThemeTokens(), {
    fontStack: SANS_STACK,
    fontSizePx: 18,
    lineHeight: 1.8,
    paraSpacingEm: 1,
  });
  return htmlPage({ title: HTML_DOCUMENT_TITLE, styles: [styles, katexStyles], body });
}

/** The standard template in one of the fixed palettes (warm, cool, night). */
export async function buildStandardHtml(
  doc: Node,
  vaultRoot: string,
  palette: string,
  katex: KatexSource = "embedded",
): Promise<string> {
  const [body, katexStyles] = await Promise.all([renderBody(doc, vaultRoot), katexCssFor(katex)]);
  return htmlPage({
    title: HTML_DOCUMENT_TITLE,
    styles: [standardHtmlStyles(standardPalette(palette)), katexStyles],
    body,
  });
}

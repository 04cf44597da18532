// The long images: the editor-look page (long-paper) and the standard template (long-dark), 800 px
// wide and as tall as their content.
import type { Node } from "prosemirror-model";
import { useDisplayStore } from "../../app/stores/displayStore";
import { contentFontStack } from "../../settings/fonts";
import { withAlpha } from "../../settings/colors";
import { standardHtmlStyles } from "../documents/standardStyles";
import { renderBodyElement } from "../render/body";
import { buildStyles } from "../render/styles";
import { readThemeTokens, standardPalette } from "../render/theme";
import type { LongProParams } from "../settings/exportSettingsStore";
import { blobBytes, drawPage, type PageDrawing } from "./drawPage";
import { escapeText as escape } from "./cardSet";
import { imagePage, wordHint, type WordStats } from "./imagePage";
import { cardFontStack, declareFaces } from "./pageFonts";
import { keepAllowedPictures } from "./pictureSources";

export const LONG_IMAGE_WIDTH = 800;

async function pictureBody(doc: Node, vaultRoot: string): Promise<HTMLElement> {
  const body = await renderBodyElement(doc, vaultRoot);
  keepAllowedPictures(body);
  return body;
}

/** The long-paper page: the editor's look at 36 px on the workspace colour. */
export async function longPaperPage(doc: Node, vaultRoot: string): Promise<Omit<PageDrawing, "scale">> {
  const display = useDisplayStore.getState();
  const fontStack = contentFontStack(display);
  const [body] = await Promise.all([pictureBody(doc, vaultRoot), declareFaces([fontStack])]);
  const tokens = readThemeTokens();
  const reset = `html,body{margin:0;padding:0}\nbody{background:${tokens.workspace};width:${LONG_IMAGE_WIDTH}px;overflow:visible}`;
  const look = buildStyles(tokens, {
    fontStack,
    fontSizePx: 36,
    lineHeight: display.lineHeight,
    paraSpacingEm: display.paraSpacing,
    headingAlign: display.headingAlign,
    fixedWidth: LONG_IMAGE_WIDTH,
    contentPadding: 60,
  });
  const html = imagePage([reset, look], `<div class="quarn-content">${body.innerHTML}</div>`);
  return { html, width: LONG_IMAGE_WIDTH, height: "auto", background: tokens.workspace };
}



/** The author and word-hint lines of long-dark, placed right after the first first-level heading. */
function withMetaLines(body: string, params: LongProParams, stats: WordStats | null): string {
  const author = params.authorName.trim();
  const lines =
    (params.authorEnabled && author ? `<p class="long-pro-author">${escape(author)}</p>` : "") +
    (params.showWordCount && stats ? `<p class="long-pro-wc">${escape(wordHint(stats))}</p>` : "");
  const at = body.indexOf("</h1>");
  return at < 0 ? lines + body : body.slice(0, at + 5) + lines + body.slice(at + 5);
}

function longDarkOverrides(fontStack: string, align: string): string {
  const c = ".quarn-content";
  return `body{padding:56px;font-family:${fontStack};font-size:36px}
${c}{max-width:none}
${c} p,${c} li,${c} td,${c} th,${c} blockquote{font-size:36px}
${c} h1{font-size:60px;text-align:${align}}
${c} h2{font-size:46px}
${c} h3{font-size:38px}
${c} h4,${c} h5,${c} h6{font-size:36px}
${c} code,${c} pre code{font-size:30px}
${c} .long-pro-author{font-size:30px;opacity:.75;text-align:${align};margin:0 0 .3em}
${c} .long-pro-wc{font-size:28px;opacity:.6;letter-spacing:.03em;text-align:${align}}`;
}

/** The long-dark page in one of the standard palettes. */
export async function longDarkPage(
  doc: Node,
  vaultRoot: string,
  params: LongProParams,
  stats: WordStats | null,
): Promise<Omit<PageDrawing, "scale">> {
  const fontStack = cardFontStack(params.font, params.customFont);
  const [body] = await Promise.all([pictureBody(doc, vaultRoot), declareFaces([fontStack])]);
  const base = standardPalette(params.theme);
  // html2canvas cannot read color-mix(): the highlight is given as plain rgba.
  const palette = { ...base, mark: params.theme === "night" ? withAlpha(base.accent, 0.6) : withAlpha(base.accent2, 0.45) };
  const styles = [standardHtmlStyles(palette), longDarkOverrides(fontStack, params.titleAlign)];
  const html = imagePage(styles, `<div class="quarn-content">${withMetaLines(body.innerHTML, params, stats)}</div>`);
  return { html, width: LONG_IMAGE_WIDTH, height: "auto", background: palette.paper };
}

export async function drawLongImage(page: Omit<PageDrawing, "scale">): Promise<Uint8Array> {
  return blobBytes(await drawPage(page));
}

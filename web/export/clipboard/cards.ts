// The clipboard cards of the export panel: the five article looks, the Zhihu HTML and the
// Xiaohongshu text, with the articles' previews.
import type { CardExporter, CardPreviewer } from "../cardExporters";
import { previewPart } from "../cardExporters";
import { ARTICLE_LOOKS, buildArticleHtml, type ArticleLook } from "./article";
import { copyHtml, copyText } from "./copy";
import { TERMINAL } from "./looks/terminal";
import { buildXhsText } from "./xhsText";
import { buildZhihuHtml } from "./zhihu";

/** The width of a platform's article column, which the preview imitates. */
export const ARTICLE_PREVIEW_WIDTH = 677;

/** One entry per article look. */
function perLook<T>(make: (look: ArticleLook) => T): Record<ArticleLook, T> {
  return Object.fromEntries((Object.keys(ARTICLE_LOOKS) as ArticleLook[]).map((look) => [look, make(look)])) as Record<ArticleLook, T>;
}

/** The article on a page as the platform shows it: white, or dark for the terminal look. */
export function articlePage(body: string, look: ArticleLook): string {
  const background = look === "mp-terminal" ? TERMINAL.background : "#FFFFFF";
  return (
    `<!DOCTYPE html>\n<html lang="zh-CN">\n<head>\n<meta charset="UTF-8">\n</head>\n` +
    `<body style="margin:0;padding:28px 48px;background:${background}">\n${body}\n</body>\n</html>\n`
  );
}

export const clipboardExporters: Record<ArticleLook | "zhihu" | "xhs-text", CardExporter> = {
  ...perLook<CardExporter>((look) => async ({ doc, vaultRoot }) => copyHtml(await buildArticleHtml(doc, vaultRoot, look))),
  zhihu: async ({ doc, vaultRoot }) => copyHtml(await buildZhihuHtml(doc, vaultRoot)),
  "xhs-text": async ({ doc }) => copyText(buildXhsText(doc)),
};

export const clipboardPreviewers = perLook<CardPreviewer>((look) => async ({ doc, vaultRoot }) => ({
  kind: "document",
  html: articlePage(await buildArticleHtml(previewPart(doc), vaultRoot, look), look),
  width: ARTICLE_PREVIEW_WIDTH,
}));

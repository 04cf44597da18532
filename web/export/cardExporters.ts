// What each template card of the panel does, and the preview it shows.
import { Fragment, type Node } from "prosemirror-model";
import type { WordCountStats } from "../app/stores/panelStore";
import { platform } from "../app/platform";
import { buildBasicHtml, buildStandardHtml, HTML_DOCUMENT_WIDTH } from "./documents/html";
import { buildBasicPdf, buildStandardPdf } from "./documents/pdf";
import { clipboardExporters, clipboardPreviewers } from "./clipboard/cards";
import { cardPreviewers as pictureCardPreviewers, imageExporters, longPages } from "./images/exporters";
import { GENERATING, SAVED } from "./exportMessages";
import type { CardId } from "./panel/sections";
import { useExportSettingsStore, type ExportSettings } from "./settings/exportSettingsStore";
import { customCardSettings, standardCardSettings } from "./word/cardSettings";
import { buildWordDocument } from "./word/exportWord";
import type { WordSettings } from "./word/settings";

export interface ExportInputs {
  doc: Node;
  title: string;
  vaultRoot: string;
  stats: WordCountStats | null;
}

/** Progress shown while an export runs ("生成中…"); null clears it. */
export type ShowProgress = (text: string | null) => void;

/** Runs one card's export; resolves to the success message, or null when the writer cancelled. */
export type CardExporter = (inputs: ExportInputs, progress: ShowProgress) => Promise<string | null>;

export type CardPreview =
  /** A page drawn in a frame `width` pixels wide. */
  | { kind: "document"; html: string; width: number }
  /** Finished images (data URLs); `limited` when the page limit cut the rest. */
  | { kind: "pages"; images: string[]; limited: boolean };

export type CardPreviewer = (inputs: ExportInputs) => Promise<CardPreview | null>;

export { SAVED, GENERATING };

async function saveHtml(html: string, title: string): Promise<string | null> {
  const path = await platform.dialog.showHtmlSaveDialog(`${title}.html`);
  if (!path) return null;
  await platform.fs.saveBinaryFile(path, new TextEncoder().encode(html));
  return SAVED;
}

function pdfExporter(build: (inputs: ExportInputs) => Promise<string>): CardExporter {
  return async (inputs, progress) => {
    const path = await platform.dialog.showPdfSaveDialog(`${inputs.title}.pdf`);
    if (!path) return null;
    progress(GENERATING);
    await platform.exporter.printHtmlToPdf(await build(inputs), path);
    return SAVED;
  };
}

const settings = () => useExportSettingsStore.getState();

function wordExporter(cardSettings: (s: ExportSettings) => WordSettings): CardExporter {
  return async ({ doc, vaultRoot, title, stats }) => {
    const { submission } = settings();
    const bytes = await buildWordDocument(doc, vaultRoot, { settings: cardSettings(settings()), submission, wordCount: stats?.words });
    const path = await platform.dialog.showSaveDialog(`${title}.docx`);
    if (!path) return null;
    await platform.fs.saveBinaryFile(path, bytes);
    return SAVED;
  };
}

export const cardExporters: Record<CardId, CardExporter> = {
  "word-standard": wordExporter(standardCardSettings),
  "word-custom": wordExporter(customCardSettings),
  "html-basic": async ({ doc, vaultRoot, title }) => saveHtml(await buildBasicHtml(doc, vaultRoot), title),
  "html-standard": async ({ doc, vaultRoot, title }) =>
    saveHtml(await buildStandardHtml(doc, vaultRoot, settings().htmlParams.theme), title),
  "pdf-basic": pdfExporter(async ({ doc, vaultRoot, title }) => (await buildBasicPdf(doc, vaultRoot, settings().pdfParams, title)).html),
  "pdf-standard": pdfExporter(
    async ({ doc, vaultRoot, title }) => (await buildStandardPdf(doc, vaultRoot, settings().pdfProParams, title)).html,
  ),
  ...clipboardExporters,
  ...imageExporters,
};

/** Text a preview renders before it keeps only headings: far more than its frame shows. */
const PREVIEW_TEXT = 4000;

/**
 * The part of the document a preview shows: its opening blocks, plus every heading and contents node
 * so that a contents page or a cover still reads as in the export. A long document's preview then
 * costs what a short one's does.
 */
export function previewPart(doc: Node, textLimit = PREVIEW_TEXT): Node {
  const kept: Node[] = [];
  let text = 0;
  doc.forEach((child) => {
    if (text < textLimit || child.type.name === "heading" || child.type.name === "toc") kept.push(child);
    text += child.textContent.length;
  });
  return kept.length === doc.childCount ? doc : doc.copy(Fragment.fromArray(kept));
}

/** A page preview of the document's opening part. */
function pagePreview(build: (inputs: ExportInputs) => Promise<{ html: string; width: number }>): CardPreviewer {
  return async (inputs) => {
    const { html, width } = await build({ ...inputs, doc: previewPart(inputs.doc) });
    return { kind: "document", html, width };
  };
}

export const cardPreviewers: Partial<Record<CardId, CardPreviewer>> = {
  "html-basic": pagePreview(async ({ doc, vaultRoot }) => ({
    html: await buildBasicHtml(doc, vaultRoot, "page"),
    width: HTML_DOCUMENT_WIDTH,
  })),
  "html-standard": pagePreview(async ({ doc, vaultRoot }) => ({
    html: await buildStandardHtml(doc, vaultRoot, settings().htmlParams.theme, "page"),
    width: HTML_DOCUMENT_WIDTH,
  })),
  "pdf-basic": pagePreview(({ doc, vaultRoot, title }) => buildBasicPdf(doc, vaultRoot, settings().pdfParams, title, true)),
  "pdf-standard": pagePreview(({ doc, vaultRoot, title }) => buildStandardPdf(doc, vaultRoot, settings().pdfProParams, title, true)),
  ...clipboardPreviewers,
  "long-paper": pagePreview(longPages["long-paper"]),
  "long-dark": pagePreview(longPages["long-dark"]),
  ...pictureCardPreviewers,
};

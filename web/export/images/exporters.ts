// The long-image and picture-card entries of the export panel and of the bridge.
import type { CardExporter, CardPreviewer, ExportInputs, ShowProgress } from "../cardExporters";
import { GENERATING, SAVED } from "../exportMessages";
import { platform } from "../../app/platform";
import type { CardId } from "../panel/sections";
import { useExportSettingsStore } from "../settings/exportSettingsStore";
import { drawCards, type CardTemplate } from "./cards";
import { blobBytes, blobDataUrl } from "./drawPage";
import { drawLongImage, longDarkPage, longPaperPage } from "./longImage";
import { zipCards } from "./zipCards";

export const NOTHING_TO_EXPORT = "无可导出内容";
// Previews are 232 px wide; this scale keeps them sharp on a doubled display at a fraction of the cost.
const PREVIEW_SCALE = 1;

const settings = () => useExportSettingsStore.getState();

function longImageExporter(page: (inputs: ExportInputs) => ReturnType<typeof longPaperPage>): CardExporter {
  return async (inputs, progress) => {
    progress(GENERATING);
    const bytes = await drawLongImage(await page(inputs));
    const path = await platform.dialog.showPngSaveDialog(`${inputs.title}.png`);
    if (!path) {
      progress(null);
      return null;
    }
    await platform.fs.saveBinaryFile(path, bytes);
    return SAVED;
  };
}

const longPaper = ({ doc, vaultRoot }: ExportInputs) => longPaperPage(doc, vaultRoot);
const longDark = ({ doc, vaultRoot, stats }: ExportInputs) => longDarkPage(doc, vaultRoot, settings().longProParams, stats);

/** "生成中…" with the card being drawn, so a long set shows it is moving. */
const cardProgress = (progress: ShowProgress) => (index: number, total: number) =>
  progress(total > 1 ? `${GENERATING} ${index + 1} / ${total}` : GENERATING);

function cardsExporter(template: CardTemplate): CardExporter {
  return async (inputs, progress) => {
    progress(GENERATING);
    const { images } = await drawCards(template, settings(), inputs, { onCard: cardProgress(progress) });
    if (images.length === 0) throw new Error(NOTHING_TO_EXPORT);
    const single = images.length === 1;
    const path = single
      ? await platform.dialog.showPngSaveDialog(`${inputs.title}.png`)
      : await platform.dialog.showZipSaveDialog(`${inputs.title}.zip`);
    if (!path) {
      progress(null);
      return null;
    }
    await platform.fs.saveBinaryFile(path, single ? await blobBytes(images[0]) : await zipCards(images));
    return SAVED;
  };
}

function cardsPreviewer(template: CardTemplate): CardPreviewer {
  return async (inputs) => {
    const { images, limited } = await drawCards(template, settings(), inputs, { scale: PREVIEW_SCALE });
    return { kind: "pages", images: await Promise.all(images.map(blobDataUrl)), limited };
  };
}

export const imageExporters: Record<"long-paper" | "long-dark" | "xhs-cream" | "xhs-mag" | "xhs-note", CardExporter> = {
  "long-paper": longImageExporter(longPaper),
  "long-dark": longImageExporter(longDark),
  "xhs-cream": cardsExporter("xhs-cream"),
  "xhs-mag": cardsExporter("xhs-mag"),
  "xhs-note": cardsExporter("xhs-note"),
};

export const cardPreviewers: Partial<Record<CardId, CardPreviewer>> = {
  "xhs-cream": cardsPreviewer("xhs-cream"),
  "xhs-mag": cardsPreviewer("xhs-mag"),
  "xhs-note": cardsPreviewer("xhs-note"),
};

/** The long pages as the preview frames show them. */
export const longPages = { "long-paper": longPaper, "long-dark": longDark } as const;

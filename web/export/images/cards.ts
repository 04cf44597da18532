// The picture cards of the three card templates: the body cut into blocks, the blocks filled into
// cards, each card drawn as a PNG one after another.
import type { Node } from "prosemirror-model";
import { renderBodyElement } from "../render/body";
import { standardPalette } from "../render/theme";
import type { ExportSettings } from "../settings/exportSettingsStore";
import { splitIntoBlocks } from "./blocks";
import { CARD_WIDTH, type CardSet } from "./cardSet";
import { creamCards } from "./creamCards";
import { drawPage } from "./drawPage";
import { fillPages } from "./fillPages";
import { groupedCards, groupedParams } from "./groupedCards";
import type { WordStats } from "./imagePage";
import { MAG_LOOK } from "./magLook";
import { openMeasurer } from "./measure";
import { NOTE_LOOK } from "./noteLook";
import { notePalette } from "./notePalettes";
import { declareFaces } from "./pageFonts";
import { keepAllowedPictures } from "./pictureSources";

export type CardTemplate = "xhs-cream" | "xhs-mag" | "xhs-note";

export interface CardInputs {
  doc: Node;
  vaultRoot: string;
  title: string;
  stats: WordStats | null;
}

export interface DrawnCards {
  images: Blob[];
  /** True when the document needed more cards than the limit allows. */
  limited: boolean;
}

function cardSet(template: CardTemplate, settings: ExportSettings, blocks: string[], inputs: CardInputs): CardSet {
  switch (template) {
    case "xhs-cream":
      return creamCards(blocks, settings.xhsParams, inputs.stats);
    case "xhs-mag": {
      const p = settings.xhsProParams;
      return groupedCards(MAG_LOOK, standardPalette(p.theme), groupedParams(p), blocks, inputs.title, inputs.stats);
    }
    case "xhs-note": {
      const p = settings.xhsCreamParams;
      return groupedCards(NOTE_LOOK, notePalette(p.theme), groupedParams(p), blocks, inputs.title, inputs.stats);
    }
  }
}

/** The page HTML of every card (at most 15), and whether the limit cut the document. */
export async function layOutCards(template: CardTemplate, settings: ExportSettings, inputs: CardInputs) {
  const body = await renderBodyElement(inputs.doc, inputs.vaultRoot);
  keepAllowedPictures(body);
  const set = cardSet(template, settings, splitIntoBlocks(body), inputs);
  await declareFaces(set.fontStacks);
  const measurer = await openMeasurer(CARD_WIDTH, set.contentStyles);
  try {
    const { pages, limited } = fillPages(set.blocks, set.budget, measurer, set.maxPages);
    // An empty document has no content card, and then no cover either.
    return { set, pages: pages.length > 0 ? set.pages(pages) : [], limited };
  } finally {
    measurer.close();
  }
}

/**
 * Every card drawn in turn; `onCard` hears before each one, so the page can show progress, and the
 * page gets a turn between cards.
 */
export async function drawCards(
  template: CardTemplate,
  settings: ExportSettings,
  inputs: CardInputs,
  options: { scale?: number; onCard?: (index: number, total: number) => void } = {},
): Promise<DrawnCards> {
  const { set, pages, limited } = await layOutCards(template, settings, inputs);
  const images: Blob[] = [];
  for (const [index, html] of pages.entries()) {
    options.onCard?.(index, pages.length);
    await new Promise((resolve) => setTimeout(resolve, 0));
    images.push(await drawPage({ html, width: CARD_WIDTH, height: set.height, background: set.background, scale: options.scale }));
  }
  return { images, limited };
}

// The bridge's image formats: "longimg" (the long-paper image) and "xhs-pic" (the xhs-cream cards
// with the panel's current settings and no statistics).
import type { Node } from "prosemirror-model";
import type { McpResult } from "../bridge/dispatch";
import { useExportSettingsStore } from "../settings/exportSettingsStore";
import { drawCards } from "./cards";
import { blobBytes } from "./drawPage";
import { drawLongImage, longPaperPage } from "./longImage";
import { zipCards } from "./zipCards";

export async function longImageForBridge(doc: Node, vaultRoot: string, base: string): Promise<McpResult> {
  return { kind: "file", filename: `${base}.png`, bytes: await drawLongImage(await longPaperPage(doc, vaultRoot)) };
}

export async function cardsForBridge(doc: Node, vaultRoot: string, base: string): Promise<McpResult> {
  const inputs = { doc, vaultRoot, title: base, stats: null };
  const { images } = await drawCards("xhs-cream", useExportSettingsStore.getState(), inputs);
  if (images.length === 0) throw new Error("export_failed");
  if (images.length === 1) return { kind: "file", filename: `${base}.png`, bytes: await blobBytes(images[0]) };
  return { kind: "zip", filename: `${base}.zip`, bytes: await zipCards(images), count: images.length };
}

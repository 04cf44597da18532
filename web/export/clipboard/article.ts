// The WeChat official-account article in one of five looks: every element styled inline, because
// the platform's editor keeps neither stylesheets nor classes.
import type { Node } from "prosemirror-model";
import { renderBodyElement } from "../render/body";
import { formulasToTex } from "./formulas";
import { stripAttributes } from "./inlineStyle";
import { applyClassic } from "./looks/classic";
import { applyElegant } from "./looks/elegant";
import { applyMagazine } from "./looks/magazine";
import { applyMuji } from "./looks/muji";
import { applyTerminal } from "./looks/terminal";

export type ArticleLook = "mp-classic" | "mp-elegant" | "mp-magazine" | "mp-terminal" | "mp-muji";

export const ARTICLE_LOOKS: Record<ArticleLook, (root: Element) => void> = {
  "mp-classic": applyClassic,
  "mp-elegant": applyElegant,
  "mp-magazine": applyMagazine,
  "mp-terminal": applyTerminal,
  "mp-muji": applyMuji,
};

/** The document as article HTML in `look`: inline styles only, no classes, no identifiers. */
export async function buildArticleHtml(doc: Node, vaultRoot: string, look: ArticleLook = "mp-classic"): Promise<string> {
  const root = await renderBodyElement(doc, vaultRoot);
  formulasToTex(root);
  ARTICLE_LOOKS[look](root);
  stripAttributes(root, ["class", "id"]);
  return root.innerHTML;
}

// The bridge's clipboard formats: their content goes back to the caller, never onto the clipboard.
import type { Node } from "prosemirror-model";
import { buildArticleHtml } from "./article";
import { buildXhsText } from "./xhsText";
import { buildZhihuHtml } from "./zhihu";

export interface ClipboardContent {
  content: string;
  mimeType: string;
}

export const BRIDGE_CLIPBOARD_FORMATS: Record<string, (doc: Node, vaultRoot: string) => Promise<ClipboardContent>> = {
  mp: async (doc, vaultRoot) => ({ content: await buildArticleHtml(doc, vaultRoot, "mp-classic"), mimeType: "text/html" }),
  zhihu: async (doc, vaultRoot) => ({ content: await buildZhihuHtml(doc, vaultRoot), mimeType: "text/html" }),
  "xhs-text": async (doc) => ({ content: buildXhsText(doc), mimeType: "text/plain" }),
};

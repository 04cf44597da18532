// The Zhihu post: plain semantic HTML that the platform's editor restyles itself.
import type { Node } from "prosemirror-model";
import { renderBodyElement } from "../render/body";
import { formulasToTex } from "./formulas";
import { stripAttributes } from "./inlineStyle";

export async function buildZhihuHtml(doc: Node, vaultRoot: string): Promise<string> {
  const root = await renderBodyElement(doc, vaultRoot);
  formulasToTex(root);
  stripAttributes(root, ["style", "class", "id"]);
  return root.innerHTML;
}

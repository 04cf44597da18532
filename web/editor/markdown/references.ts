import type { Node } from "prosemirror-model";
import type { ReferenceUse } from "./buildDoc";
import { markdownTokenizer } from "../parse";

// Link reference definitions live in raw blocks of the document; a link read through one is
// written through it again only while it still leads to the link's target.

type Definitions = Record<string, { href: string; title: string }>;

const cache = new WeakMap<Node, Definitions>();

function definitionsOf(doc: Node): Definitions {
  let found = cache.get(doc);
  if (!found) {
    const env: { references?: Definitions } = {};
    doc.descendants((node) => {
      if (node.type.name === "raw_block" && node.attrs.text.includes("]:")) markdownTokenizer.parse(node.attrs.text, env);
      return !node.isTextblock;
    });
    found = env.references ?? {};
    cache.set(doc, found);
  }
  return found;
}

/** Whether a reference label still leads to this target in `doc`. */
export function stillLeads(doc: Node, { label, href, title }: ReferenceUse): boolean {
  const found = definitionsOf(doc)[markdownTokenizer.utils.normalizeReference(label)];
  return found !== undefined && found.href === href && found.title === (title ?? "");
}

// The editor document in its JSON form (ProseMirror's toJSON), which is what crosses into the worker.
export interface PmMark {
  type: string;
  attrs?: Record<string, unknown>;
}

export interface PmJson {
  type: string;
  attrs?: Record<string, unknown>;
  content?: PmJson[];
  marks?: PmMark[];
  text?: string;
}

export const attr = (node: PmJson, name: string): unknown => node.attrs?.[name];
export const children = (node: PmJson): PmJson[] => node.content ?? [];

/** The node's text, its descendants' texts joined. */
export function textOf(node: PmJson): string {
  if (node.text !== undefined) return node.text;
  return children(node).map(textOf).join("");
}

/** Every node below `node`, depth first, that `wanted` accepts. */
export function collect(node: PmJson, wanted: (n: PmJson) => boolean, out: PmJson[] = []): PmJson[] {
  if (wanted(node)) out.push(node);
  for (const child of children(node)) collect(child, wanted, out);
  return out;
}

// Formulas become Word math objects through markdown-docx and its KaTeX engine. markdown-docx falls back
// to plain text when KaTeX cannot parse a formula; such a formula counts as failed here, so the writer
// sees its TeX instead of a garbled equation.
import katex from "katex";
import { MarkdownDocx } from "markdown-docx";
import { Math as MathObject } from "docx";
import { attr, collect, type PmJson } from "./pmJson";

interface Tree {
  root?: unknown[];
}

function firstMath(node: unknown): MathObject | null {
  if (node instanceof MathObject) return node;
  const root = (node as Tree | null)?.root;
  // Attribute components keep an object, not a list, in `root`.
  for (const child of Array.isArray(root) ? root : []) {
    const found = typeof child === "object" ? firstMath(child) : null;
    if (found) return found;
  }
  return null;
}

function katexParses(tex: string, display: boolean): boolean {
  try {
    (katex as unknown as { __parse(tex: string, options: object): unknown }).__parse(tex, { displayMode: display });
    return true;
  } catch {
    return false;
  }
}

async function convert(tex: string, display: boolean): Promise<MathObject | null> {
  if (!katexParses(tex, display)) return null;
  const markdown = display ? `$$\n${tex}\n$$` : `$${tex}$`;
  try {
    const blocks = await new MarkdownDocx(markdown, { math: { engine: "katex", katexOptions: { throwOnError: false } } }).toSection();
    for (const block of blocks) {
      const found = firstMath(block);
      if (found) return found;
    }
  } catch {
    // a conversion error means the placeholder
  }
  return null;
}

const formulaKey = (tex: string, display: boolean) => `${display ? "D" : "I"}${tex}`;
const texOf = (node: PmJson) => String(attr(node, "tex") ?? "");

/** Every formula of the document converted once (documents repeat theirs); null where conversion failed. */
export class Formulas {
  private constructor(private readonly converted: Map<string, MathObject | null>) {}

  static async of(doc: PmJson): Promise<Formulas> {
    const wanted = new Map<string, [string, boolean]>();
    for (const node of collect(doc, (n) => n.type === "math_inline" || n.type === "math_block")) {
      const display = node.type === "math_block";
      wanted.set(formulaKey(texOf(node), display), [texOf(node), display]);
    }
    const converted = new Map<string, MathObject | null>();
    for (const [key, [tex, display]] of wanted) converted.set(key, await convert(tex, display));
    return new Formulas(converted);
  }

  get(node: PmJson): MathObject | null {
    return this.converted.get(formulaKey(texOf(node), node.type === "math_block")) ?? null;
  }
}

export const formulaPlaceholder = (node: PmJson) => `[公式: ${texOf(node)}]`;

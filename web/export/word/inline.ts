// Inline content to runs: marked text, links, formulas, footnote references, images and line breaks.
import { ExternalHyperlink, ImageRun, TextRun, type IRunOptions, type ParagraphChild } from "docx";
import type { Formulas } from "./formulas";
import { formulaPlaceholder } from "./formulas";
import { imageType, placedSize } from "./imageSize";
import { attr, children, type PmJson } from "./pmJson";
import type { WordSettings } from "./settings";
import { fontOf, MONO_FONT } from "./styles";

export interface BuildContext {
  settings: WordSettings;
  /** Vault images by source: their bytes, or null when they could not be read. */
  images: ReadonlyMap<string, Uint8Array | null>;
  formulas: Formulas;
}

/** What a caller demands of every run (table cells): a size in half-points, bold. */
export interface RunLook {
  size?: number;
  bold?: boolean;
}

const CODE_SIZE = 18;
const FOOTNOTE_REF_SIZE = 16;

function color(value: unknown): string | undefined {
  const text = String(value ?? "");
  if (/^#[0-9a-f]{6}$/i.test(text)) return text.slice(1);
  if (/^#[0-9a-f]{3}$/i.test(text)) return [...text.slice(1)].map((c) => c + c).join("");
  return undefined;
}

function textRun(node: PmJson, look: RunLook): ParagraphChild {
  const options: { -readonly [K in keyof IRunOptions]: IRunOptions[K] } = { text: node.text ?? "" };
  let href: string | null = null;
  for (const mark of node.marks ?? []) {
    switch (mark.type) {
      case "strong":
        options.bold = true;
        break;
      case "em":
        options.italics = true;
        break;
      case "underline":
        options.underline = {};
        break;
      case "strikethrough":
        options.strike = true;
        break;
      case "code":
        options.font = fontOf(MONO_FONT);
        options.size = CODE_SIZE;
        break;
      case "textColor":
        options.color = color(mark.attrs?.color);
        break;
      case "link":
        href = String(mark.attrs?.href ?? "");
        break;
    }
  }
  if (look.size !== undefined) options.size = look.size;
  if (look.bold !== undefined) options.bold = look.bold;
  const run = new TextRun(options);
  return href ? new ExternalHyperlink({ link: href, children: [run] }) : run;
}

const italicRun = (text: string, look: RunLook) => new TextRun({ text, italics: true, size: look.size, bold: look.bold });

function imageRun(node: PmJson, ctx: BuildContext, look: RunLook): ParagraphChild {
  const src = String(attr(node, "src") ?? "");
  if (/^https?:/i.test(src)) return italicRun(`[图片: ${src}]`, look);
  const bytes = ctx.images.get(src);
  if (!bytes) return italicRun(`[图片加载失败: ${src}]`, look);
  return new ImageRun({ type: imageType(src), data: bytes, transformation: placedSize(bytes) });
}

export function inlineRuns(nodes: PmJson[], ctx: BuildContext, look: RunLook = {}, out: ParagraphChild[] = []): ParagraphChild[] {
  for (const node of nodes) {
    switch (node.type) {
      case "text":
        out.push(textRun(node, look));
        break;
      case "math_inline":
        out.push(ctx.formulas.get(node) ?? new TextRun({ text: formulaPlaceholder(node), font: fontOf(MONO_FONT), size: look.size ?? CODE_SIZE, bold: look.bold }));
        break;
      case "footnote_ref":
        out.push(new TextRun({ text: `[${String(attr(node, "id") ?? "")}]`, superScript: true, size: FOOTNOTE_REF_SIZE, bold: look.bold }));
        break;
      case "image":
        out.push(imageRun(node, ctx, look));
        break;
      case "hard_break":
        out.push(new TextRun({ break: 1 }));
        break;
      default:
        inlineRuns(children(node), ctx, look, out);
    }
  }
  return out;
}

export const holdsImage = (node: PmJson): boolean => children(node).some((c) => c.type === "image" || holdsImage(c));

// Generated Word files checked by independent readers: python-docx for the document's structure,
// LibreOffice and pdftotext for what a reader of the printed page sees.
import { execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { parseMarkdown } from "../../editor";
import { buildDocx } from "../../export/word/buildDocx";
import type { PmJson } from "../../export/word/pmJson";
import { wordSettings, type WordInput } from "../../export/word/settings";

export interface RunDump {
  text: string;
  bold: boolean | null;
  italic: boolean | null;
  size: number | null;
  font: string | null;
  eastAsia: string | null;
  superscript: boolean | null;
  hasImage: boolean;
}

export interface ParagraphDump {
  kind: "paragraph";
  style: string | null;
  text: string;
  alignment: string | null;
  firstLineIndent: number | null;
  lineSpacing: number | null;
  lineRule: string | null;
  spaceAfter: number | null;
  numId: number | null;
  level: number | null;
  hasMath: boolean;
  imageExtents: [number, number][];
  runs: RunDump[];
}

export interface TableDump {
  kind: "table";
  rows: { text: string; paragraphs: ParagraphDump[] }[][];
}

export interface StyleDump {
  name: string;
  font: string | null;
  eastAsia: string | null;
  size: number | null;
  bold: boolean | null;
  italic: boolean | null;
  spaceBefore: number | null;
  spaceAfter: number | null;
}

export interface DocxDump {
  body: (ParagraphDump | TableDump)[];
  styles: Record<string, StyleDump>;
  defaultFont: string;
  defaultEastAsia: string;
  defaultSize: number;
  numbering: Record<string, Record<string, { format: string; text: string }>>;
  margins: number[];
  header: string[] | null;
  footer: string[] | null;
  footerXml: string;
}

// Debian's own interpreter, which has python3-docx, whatever else is first on the PATH.
const PYTHON = "/usr/bin/python3";
const DUMP = fileURLToPath(new URL("./docxDump.py", import.meta.url));
const work = mkdtempSync(join(tmpdir(), "velmar-word-"));
let files = 0;

export async function wordFile(markdown: string, input: Partial<WordInput> = {}, images = new Map<string, Uint8Array | null>()): Promise<string> {
  const doc = parseMarkdown(markdown).toJSON() as PmJson;
  const bytes = await buildDocx(doc, images, { settings: wordSettings(), ...input });
  const path = join(work, `doc-${++files}.docx`);
  writeFileSync(path, bytes);
  return path;
}

export function readDocx(path: string): DocxDump {
  return JSON.parse(execFileSync(PYTHON, [DUMP, path], { encoding: "utf8", maxBuffer: 64 << 20 })) as DocxDump;
}

export const paragraphs = (dump: DocxDump) => dump.body.filter((b): b is ParagraphDump => b.kind === "paragraph");
export const tables = (dump: DocxDump) => dump.body.filter((b): b is TableDump => b.kind === "table");

/** The text of the file as LibreOffice prints it, through pdftotext. */
export function printedText(docx: string): string {
  const profile = mkdtempSync(join(work, "lo-"));
  execFileSync(
    "soffice",
    [`-env:UserInstallation=file://${profile}`, "--headless", "--convert-to", "pdf", "--outdir", work, docx],
    { stdio: "pipe", timeout: 180000 },
  );
  return execFileSync("pdftotext", ["-layout", docx.replace(/\.docx$/, ".pdf"), "-"], { encoding: "utf8" });
}

/** A PNG header of the given size; the Word builder reads nothing more of it. */
export function pngOfSize(width: number, height: number): Uint8Array {
  const bytes = new Uint8Array(33);
  bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  new DataView(bytes.buffer).setUint32(16, width);
  new DataView(bytes.buffer).setUint32(20, height);
  return bytes;
}

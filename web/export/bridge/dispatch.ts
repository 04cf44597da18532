// runMcpExport: the automation bridge's exports. Loaded on the bridge's first export request; works on
// the file as saved on disk, with the template settings the export panel holds now.
import type { Node } from "prosemirror-model";
import { parseMarkdown } from "../../editor/parse";
import { platform } from "../../app/platform";
import { buildBasicHtml } from "../documents/html";
import { BRIDGE_CLIPBOARD_FORMATS } from "../clipboard/bridgeFormats";
import { buildBasicPdf } from "../documents/pdf";
import { cardsForBridge, longImageForBridge } from "../images/bridgeExports";
import { useExportSettingsStore } from "../settings/exportSettingsStore";
import { bridgeWordInput } from "../word/bridgeSettings";
import { buildWordDocument } from "../word/exportWord";

export interface Enhancements {
  inject_css?: string | null;
  inject_js?: string | null;
  inject_meta?: string | null;
}

export type Preset =
  | { kind: "default" }
  | { kind: "inline"; settings?: unknown; enhancements?: Enhancements | null }
  | { kind: "settings_template"; name: string };

export interface ExportRequest {
  reqId: string;
  path: string;
  format: string;
  vault: string | null;
  preset: Preset;
  dest: string;
}

export type McpResult =
  | { kind: "clipboard"; content: string; mimeType: string }
  | { kind: "written"; outputPath: string }
  | { kind: "file"; filename: string; bytes: Uint8Array }
  | { kind: "zip"; filename: string; bytes: Uint8Array; count: number };

/** The file name without folders and without a final ".md" in any letter case. */
export function exportBaseName(path: string): string {
  const name = path.split(/[\\/]/).pop() ?? "";
  return name.replace(/\.md$/i, "");
}

/** The preset's settings: inline ones, or those of the template saved under its name for this format. */
async function presetSettings(preset: Preset, format: string): Promise<unknown> {
  if (preset.kind === "inline") return preset.settings ?? null;
  if (preset.kind !== "settings_template") return null;
  const templates = await platform.mcp.getTemplates();
  const found = templates.find((t): t is { name: string; format: string; settings: unknown } => {
    const record = t as Record<string, unknown> | null;
    return record !== null && typeof record === "object" && record.name === preset.name && record.format === format;
  });
  if (!found) throw new Error("template_not_found");
  return found.settings;
}

/** Inline enhancements: a style element before the first </head>, a script before the first </body>. */
export function applyEnhancements(html: string, enhancements: Enhancements | null | undefined): string {
  let out = html;
  if (typeof enhancements?.inject_css === "string") {
    const style = `<style>${enhancements.inject_css}</style>`;
    const at = out.indexOf("</head>");
    out = at < 0 ? style + out : out.slice(0, at) + style + out.slice(at);
  }
  if (typeof enhancements?.inject_js === "string") {
    const script = `<script>${enhancements.inject_js}</script>`;
    const at = out.indexOf("</body>");
    out = at < 0 ? out + script : out.slice(0, at) + script + out.slice(at);
  }
  return out;
}

export async function runMcpExport(request: ExportRequest, doc: Node, vaultRoot: string): Promise<McpResult> {
  const base = exportBaseName(request.path);
  const settings = await presetSettings(request.preset, request.format);
  switch (request.format) {
    case "word":
      return { kind: "file", filename: `${base}.docx`, bytes: await buildWordDocument(doc, vaultRoot, bridgeWordInput(settings)) };
    case "html": {
      let html = await buildBasicHtml(doc, vaultRoot);
      if (request.preset.kind === "inline") html = applyEnhancements(html, request.preset.enhancements);
      if (request.dest === "clipboard") return { kind: "clipboard", content: html, mimeType: "text/html" };
      return { kind: "file", filename: `${base}.html`, bytes: new TextEncoder().encode(html) };
    }
    case "pdf": {
      const outputPath = await platform.mcp.writeExport(vaultRoot, `${base}.pdf`, []);
      const page = await buildBasicPdf(doc, vaultRoot, useExportSettingsStore.getState().pdfParams, base);
      await platform.exporter.printHtmlToPdf(page.html, outputPath);
      return { kind: "written", outputPath };
    }
    case "longimg":
      return longImageForBridge(doc, vaultRoot, base);
    case "xhs-pic":
      return cardsForBridge(doc, vaultRoot, base);
    default: {
      const clipboard = BRIDGE_CLIPBOARD_FORMATS[request.format];
      if (clipboard) return { kind: "clipboard", ...(await clipboard(doc, vaultRoot)) };
      throw new Error("unsupported_format");
    }
  }
}

/** The bridge's whole export after the file was read: parse it, then export it. */
export function exportMarkdown(request: ExportRequest, markdown: string, vaultRoot: string): Promise<McpResult> {
  return runMcpExport(request, parseMarkdown(markdown), vaultRoot);
}

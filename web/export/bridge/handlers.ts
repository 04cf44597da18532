// The page's answers to the automation bridge: which document is open, and exports of vault files.
// Registered at boot; the export code itself is loaded on the first export request.
import { platform } from "../../app/platform";
import { joinPath } from "../../app/paths";
import { usePanelStore } from "../../app/stores/panelStore";
import { useToastStore } from "../../app/stores/toastStore";
import { useVaultStore } from "../../app/stores/vaultStore";
import { errorText } from "../../app/transport";
import type { ExportRequest, McpResult } from "./dispatch";

/** The vault a request names: the open one when it names none, else a registered one by name or root. */
async function resolveVaultRoot(vault: string | null): Promise<string> {
  if (!vault) {
    const current = useVaultStore.getState().current;
    if (!current) throw new Error("no_vault_open");
    return current.path;
  }
  const vaults = await platform.vault.listVaults();
  const found = vaults.find((v) => v.name === vault || v.path === vault);
  if (!found) throw new Error("vault_not_found");
  return found.path;
}

/** The request's path below the vault root, with forward slashes. */
export function requestFilePath(root: string, path: string): string {
  return joinPath(root, path.replace(/\\/g, "/"));
}

function toast(message: string, variant: "ok" | "err" = "ok"): void {
  useToastStore.getState().show(message, variant);
}

async function answer(request: ExportRequest, result: McpResult, vaultRoot: string): Promise<void> {
  switch (result.kind) {
    case "clipboard":
      // Travels back to the caller only; the writer's clipboard is left alone.
      toast("MCP 已交付 AI（剪贴板内容）");
      await platform.mcp.reportExportDone({ reqId: request.reqId, ok: true, content: result.content, mimeType: result.mimeType });
      return;
    case "written":
      toast("MCP 已导出 PDF");
      await platform.mcp.reportExportDone({ reqId: request.reqId, ok: true, outputPath: result.outputPath });
      return;
    case "file":
    case "zip": {
      const outputPath = await platform.mcp.writeExport(vaultRoot, result.filename, result.bytes);
      toast(`MCP 已导出：${result.filename}`);
      const done: Record<string, unknown> = { reqId: request.reqId, ok: true, outputPath };
      if (result.kind === "zip") done.count = result.count;
      await platform.mcp.reportExportDone(done);
    }
  }
}

export async function handleExportRequest(request: ExportRequest): Promise<void> {
  try {
    const vaultRoot = await resolveVaultRoot(request.vault);
    const markdown = await platform.fs.readFile(vaultRoot, requestFilePath(vaultRoot, request.path));
    const { exportMarkdown } = await import("./dispatch");
    await answer(request, await exportMarkdown(request, markdown, vaultRoot), vaultRoot);
  } catch (err) {
    const message = errorText(err);
    toast(`MCP 导出失败：${message}`, "err");
    await platform.mcp.reportExportDone({ reqId: request.reqId, ok: false, error: message }).catch(() => {});
  }
}

/** The file's path relative to the vault root, compared on forward-slash forms ignoring case. */
export function relativeToVault(root: string, file: string): string {
  const r = root.replace(/\\/g, "/").replace(/\/+$/, "");
  const f = file.replace(/\\/g, "/");
  return f.toLowerCase().startsWith(`${r.toLowerCase()}/`) ? f.slice(r.length + 1) : f.replace(/^\/+/, "");
}

export async function handleActiveRequest(reqId: string): Promise<void> {
  const nothing = { reqId, vault: null, path: null, title: null };
  let done: Record<string, unknown> = nothing;
  try {
    const file = usePanelStore.getState().activeFile;
    const vault = useVaultStore.getState().current;
    if (file && vault) done = { reqId, vault: vault.name, path: relativeToVault(vault.path, file.path), title: file.title };
  } catch {
    done = nothing;
  }
  await platform.mcp.reportActiveDone(done).catch(() => {});
}

function isExportRequest(payload: unknown): payload is ExportRequest {
  const r = payload as Record<string, unknown> | null;
  return !!r && typeof r.reqId === "string" && typeof r.path === "string" && typeof r.format === "string" && !!r.preset;
}

/** Listens for both bridge requests; the boot sequence calls this once per page life. */
export function registerBridgeHandlers(): void {
  void platform.mcp.onExportRequest((payload) => {
    if (isExportRequest(payload)) void handleExportRequest(payload);
  });
  void platform.mcp.onActiveRequest((payload) => {
    if (typeof payload?.reqId === "string") void handleActiveRequest(payload.reqId);
  });
}

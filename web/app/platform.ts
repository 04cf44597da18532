// `platform`: the one host-access object. Every member calls one host command with the exact argument
// keys the host decodes; failures reject with the host's plain error string (see transport.ts).
import { invoke, invokeItems, listen, type Unlisten } from "./transport";
import type { UpdateCheck, UpdateProgress } from "./update/updateRow";
import type {
  BridgeStatus,
  DialogFilter,
  DisplaySettings,
  FileHits,
  HistoryEntry,
  HistoryMeta,
  LastSession,
  McpBridgeConfig,
  PendingOpenFile,
  TreeNode,
  Vault,
} from "./types";

export type { Unlisten } from "./transport";

/** Byte arrays go to the transport as Uint8Array: the host takes them without a number per byte. */
function asBytes(data: Uint8Array | ArrayLike<number>): Uint8Array {
  return data instanceof Uint8Array ? data : Uint8Array.from(data as ArrayLike<number>);
}

/** A local file as a URL the web view may load (the shell serves vault images from this scheme). */
export function convertFileSrc(path: string): string {
  return `velmar-asset://localhost/${encodeURIComponent(path)}`;
}

function saveDialog(filter: DialogFilter, defaultPath?: string): Promise<string | null> {
  const args: Record<string, unknown> = { filters: [filter] };
  if (defaultPath) args.defaultPath = defaultPath;
  return invoke<string | null>("shell:dialog_save", args);
}

function webOnly(member: string): () => Promise<never> {
  return () => Promise.reject(`${member} belongs to the browser-only build`);
}

export const platform = {
  fs: {
    scanVault: (path: string) => invoke<TreeNode[]>("scan_vault", { path }),
    readFile: (vaultRoot: string, path: string) => invoke<string>("read_file", { vaultRoot, path }),
    writeFile: (vaultRoot: string, path: string, content: string) =>
      invoke<null>("write_file", { vaultRoot, path, content }),
    createFile: (vaultRoot: string, dirPath: string, name: string) =>
      invoke<string>("create_file", { vaultRoot, dirPath, name }),
    createDir: (vaultRoot: string, parentPath: string, name: string) =>
      invoke<string>("create_dir", { vaultRoot, parentPath, name }),
    renameNode: (vaultRoot: string, path: string, newName: string) =>
      invoke<string>("rename_node", { vaultRoot, path, newName }),
    moveNode: (vaultRoot: string, src: string, dstDir: string) =>
      invoke<string>("move_node", { vaultRoot, src, dstDir }),
    deleteNode: (vaultRoot: string, path: string) => invoke<null>("delete_node", { vaultRoot, path }),
    revealInExplorer: (vaultRoot: string, path: string) =>
      invoke<null>("reveal_in_explorer", { vaultRoot, path }),
    saveImageToVault: (vaultRoot: string, filename: string, data: Uint8Array | ArrayLike<number>) =>
      invoke<string>("save_image_to_vault", { vaultRoot, filename, data: asBytes(data) }),
    startWatch: (path: string) => invoke<null>("start_watch", { path }),
    stopWatch: () => invoke<null>("stop_watch"),
    onFsChanged: (callback: (event: unknown) => void): Promise<Unlisten> => listen("fs-changed", callback),
    onFileChanged: (callback: (paths: string[]) => void): Promise<Unlisten> =>
      listen("fs-file-changed", (payload) => callback(Array.isArray(payload) ? (payload as string[]) : [])),
    saveBinaryFile: (path: string, data: Uint8Array | ArrayLike<number>) =>
      invoke<null>("write_binary_file", { path, data: asBytes(data) }),
    readBinaryFile: async (path: string) => Uint8Array.from(await invoke<number[]>("read_binary_file", { path })),
    toRenderUrl: (vaultRoot: string, relativePath: string) =>
      convertFileSrc(`${vaultRoot.replace(/\\/g, "/")}/${relativePath}`),
  },
  dialog: {
    showSaveDialog: (defaultPath?: string) => saveDialog({ name: "Word 文档", extensions: ["docx"] }, defaultPath),
    showHtmlSaveDialog: (defaultPath?: string) => saveDialog({ name: "HTML 文件", extensions: ["html"] }, defaultPath),
    showPdfSaveDialog: (defaultPath?: string) => saveDialog({ name: "PDF 文档", extensions: ["pdf"] }, defaultPath),
    showPngSaveDialog: (defaultPath?: string) => saveDialog({ name: "PNG 图片", extensions: ["png"] }, defaultPath),
    showZipSaveDialog: (defaultPath?: string) => saveDialog({ name: "ZIP 压缩包", extensions: ["zip"] }, defaultPath),
    showImageSaveDialog: (extension: string, defaultPath?: string) =>
      saveDialog({ name: "Image", extensions: [extension] }, defaultPath),
    pickFolder: async (): Promise<string | null> => {
      const picked = await invoke<string | string[] | null>("shell:dialog_open", { directory: true, multiple: false });
      return Array.isArray(picked) ? (picked[0] ?? null) : picked;
    },
  },
  vault: {
    listVaults: () => invoke<Vault[]>("list_vaults"),
    addVault: (name: string, path: string) => invoke<Vault>("add_vault", { name, path }),
    touchVault: (path: string) => invoke<null>("touch_vault", { path }),
    removeVault: (path: string) => invoke<null>("remove_vault", { path }),
    renameVault: (path: string, newName: string) => invoke<null>("rename_vault", { path, newName }),
    createVaultFolder: (parent: string, name: string) => invoke<string>("create_vault_folder", { parent, name }),
    saveLastSession: (vaultPath: string, filePath: string) =>
      invoke<null>("save_last_session", { vaultPath, filePath }),
    getLastSession: () => invoke<LastSession | null>("get_last_session"),
    saveDisplaySettings: (settings: DisplaySettings) => invoke<null>("save_display_settings", { settings }),
    getDisplaySettings: () => invoke<Partial<DisplaySettings> | null>("get_display_settings"),
  },
  history: {
    listHistory: (vaultRoot: string, filePath: string) => invoke<HistoryMeta>("list_history", { vaultRoot, filePath }),
    saveSnapshot: (vaultRoot: string, filePath: string, content: string, label: string | null, wordCount: number) =>
      invoke<HistoryEntry>("save_snapshot", { vaultRoot, filePath, content, label, wordCount }),
    saveAuto: (vaultRoot: string, filePath: string, content: string, wordCount: number) =>
      invoke<HistoryEntry>("save_auto", { vaultRoot, filePath, content, wordCount }),
    getSnapshotPath: (vaultRoot: string, filePath: string, snapshotId: string) =>
      invoke<string>("get_snapshot_path", { vaultRoot, filePath, snapshotId }),
    deleteSnapshot: (vaultRoot: string, filePath: string, snapshotId: string) =>
      invoke<null>("delete_snapshot", { vaultRoot, filePath, snapshotId }),
    restoreFromTrash: (vaultRoot: string, filePath: string, snapshotId: string) =>
      invoke<null>("restore_from_trash", { vaultRoot, filePath, snapshotId }),
    purgeFromTrash: (vaultRoot: string, filePath: string, snapshotId: string) =>
      invoke<null>("purge_from_trash", { vaultRoot, filePath, snapshotId }),
    openHistoryDir: (vaultRoot: string) => invoke<null>("open_history_dir", { vaultRoot }),
    openSnapshotDir: (vaultRoot: string, filePath: string) => invoke<null>("open_snapshot_dir", { vaultRoot, filePath }),
  },
  search: {
    /**
     * The files with hits go to `onFiles` a run at a time as the answer is read (it can be tens of
     * megabytes); `onFiles` returning false stops the reading. `searchId` names the search so that
     * `cancelSearch` can stop it once a newer query supersedes it.
     */
    searchVault: (
      vaultRoot: string,
      query: string,
      fuzzy: boolean,
      caseSensitive: boolean,
      regex: boolean,
      searchId: string | null,
      onFiles: (files: FileHits[]) => boolean | void,
    ) =>
      invokeItems<FileHits>("search_vault", { vaultRoot, query, fuzzy, caseSensitive, regex, searchId }, onFiles),
    cancelSearch: (searchId: string) => invoke<null>("cancel_search", { searchId }),
    replaceInVault: (
      vaultRoot: string,
      query: string,
      replacement: string,
      fuzzy: boolean,
      caseSensitive: boolean,
      regex: boolean,
    ) => invoke<number>("replace_in_vault", { vaultRoot, query, replacement, fuzzy, caseSensitive, regex }),
  },
  window: {
    // The shell never closes on its own: it reports the request and waits for destroy().
    onCloseRequested: (callback: () => void | Promise<void>): Promise<Unlisten> =>
      listen("window:close-requested", () => {
        void Promise.resolve()
          .then(callback)
          .catch((err) => console.error("close request handler failed", err));
      }),
    destroy: () => invoke<null>("shell:window_destroy"),
    isMaximized: () => invoke<boolean>("shell:window_is_maximized"),
    minimize: () => invoke<null>("shell:window_minimize"),
    toggleMaximize: () => invoke<null>("shell:window_toggle_maximize"),
    close: () => invoke<null>("shell:window_close"),
    startDrag: () => invoke<null>("shell:window_start_drag"),
    /** Called once after the first render (the start-up benchmark waits for it). */
    pageRendered: () => invoke<null>("shell:page_rendered"),
    onResized: (callback: (size: { width: number; height: number }) => void): Promise<Unlisten> =>
      listen("window:resized", (payload) => callback(payload as { width: number; height: number })),
    onMoved: (callback: (position: { x: number; y: number }) => void): Promise<Unlisten> =>
      listen("window:moved", (payload) => callback(payload as { x: number; y: number })),
  },
  externalFiles: {
    available: true,
    takePending: () => invoke<PendingOpenFile | null>("take_pending_open_file"),
    onRequested: (callback: () => void): Promise<Unlisten> => listen("open-file-requested", () => callback()),
  },
  shell: {
    openUrl: (url: string) => invoke<null>("open_url", { url }),
    showInFolder: (path: string) => invoke<null>("show_in_folder", { path }),
    saveUrlImage: (url: string, dest: string) => invoke<null>("save_url_image", { url, dest }),
    copyFile: (src: string, dest: string) => invoke<null>("copy_file", { src, dest }),
    listSystemFonts: () => invoke<string[]>("list_system_fonts"),
  },
  update: {
    check: () => invoke<UpdateCheck>("update_check"),
    install: () => invoke<string | null>("update_install"),
    onProgress: (callback: (progress: UpdateProgress) => void): Promise<Unlisten> =>
      listen("update:progress", (payload) => callback(payload as UpdateProgress)),
  },
  clipboard: {
    /** Offers `text` as plain text and, when given, `html` as text/html, until something else is copied. */
    write: (text: string, html: string | null) => invoke<null>("write_clipboard", { text, html }),
  },
  exporter: {
    printHtmlToPdf: (html: string, outputPath: string) => invoke<null>("print_html_to_pdf", { html, outputPath }),
  },
  mcp: {
    available: true,
    start: (port: number) => invoke<BridgeStatus>("mcp_bridge_start", { port }),
    stop: () => invoke<null>("mcp_bridge_stop"),
    status: () => invoke<BridgeStatus>("mcp_bridge_status"),
    getConfig: () => invoke<McpBridgeConfig>("mcp_bridge_get_config"),
    setConfig: (cfg: McpBridgeConfig) => invoke<null>("mcp_bridge_set_config", { cfg }),
    openConfigDir: () => invoke<null>("mcp_bridge_open_config_dir"),
    onExportRequest: (callback: (request: unknown) => void): Promise<Unlisten> =>
      listen("mcp:export-request", callback),
    reportExportDone: (done: unknown) => invoke<null>("mcp_export_done", { done }),
    onActiveRequest: (callback: (request: { reqId: string }) => void): Promise<Unlisten> =>
      listen("mcp:active-request", (payload) => callback(payload as { reqId: string })),
    reportActiveDone: (done: unknown) => invoke<null>("mcp_active_done", { done }),
    writeExport: (vaultRoot: string, filename: string, data: Uint8Array | ArrayLike<number>) =>
      invoke<string>("mcp_write_export", { vaultRoot, filename, data: asBytes(data) }),
    getTemplates: async (): Promise<unknown[]> => {
      const file = await invoke<{ templates?: unknown } | null>("mcp_bridge_get_templates");
      return Array.isArray(file?.templates) ? file.templates : [];
    },
  },
  webExtras: {
    importFolder: webOnly("importFolder"),
    exportVaultAsZip: webOnly("exportVaultAsZip"),
    downloadZip: webOnly("downloadZip"),
  },
  flags: {
    isDesktop: true,
    isWeb: false,
    /** The operating system named in the About tab. */
    osName: "Linux",
  },
};

export type Platform = typeof platform;

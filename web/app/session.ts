// Opening documents and vaults, the outside-file flow, boot and window close.
import { useAppDialogs } from "./appDialogs";
import { flushAllEditors } from "./editorRegistry";
import { reportFailure } from "./failures";
import { platform } from "./platform";
import { parentDir, titleOf } from "./paths";
import { useHistoryStore } from "./stores/historyStore";
import { useLayoutStore } from "./stores/layoutStore";
import { usePanelStore } from "./stores/panelStore";
import { useSearchStore } from "./stores/searchStore";
import { useVaultStore } from "./stores/vaultStore";
import type { PendingOpenFile, Vault, VaultRecord } from "./types";

/**
 * Opens `path` in the main panel only when it can be read now; the session is not recorded.
 * Resolves whether it opened.
 */
export async function openIfReadable(vaultRoot: string, path: string): Promise<boolean> {
  try {
    await platform.fs.readFile(vaultRoot, path);
  } catch {
    return false;
  }
  // The writer may have moved to another vault while the file was read.
  if (useVaultStore.getState().current?.path !== vaultRoot) return false;
  useVaultStore.getState().setSelectedFolder(parentDir(path));
  usePanelStore.getState().openFile(path, titleOf(path), false);
  return true;
}

/** Both panels and the vault closed: back to the welcome page. */
export function leaveVault(): void {
  usePanelStore.getState().closeFile();
  useVaultStore.getState().closeVault();
}

function looseVault(file: PendingOpenFile): VaultRecord {
  return { kind: "loose", name: "外部文件", path: file.root, lastOpenedAt: Math.floor(Date.now() / 1000) };
}

/** Takes the file handed over by the operating system (command line or a second launch) and opens it. */
export async function runExternalFileFlow(): Promise<void> {
  const file = await platform.externalFiles.takePending().catch((err) => {
    reportFailure("打开文件", err);
    return null;
  });
  if (file) await openExternalFile(file);
}

export async function openExternalFile(file: PendingOpenFile): Promise<void> {
  if (useVaultStore.getState().current?.kind !== "loose") await useHistoryStore.getState().saveAuto();
  await flushAllEditors();
  const vaults = await platform.vault.listVaults().catch(() => [] as Vault[]);
  const target = file.vaultPath !== null ? vaults.find((v) => v.path === file.vaultPath) : undefined;

  usePanelStore.getState().closeFile();
  const search = useSearchStore.getState();
  if (search.opts.vaultScope) search.setOpts({ vaultScope: false });
  search.setVaultResults([]);
  useLayoutStore.getState().forceFullView();

  const vaultStore = useVaultStore.getState();
  if (target) {
    vaultStore.openVault(target);
    await openIfReadable(target.path, file.path);
    return;
  }
  vaultStore.openVault(looseVault(file));
  vaultStore.setFileTree([
    { name: file.fileName, path: file.path, isDir: false, modifiedAt: file.modifiedAt, createdAt: file.createdAt },
  ]);
  vaultStore.setSelectedFolder(file.root);
  usePanelStore.getState().openFile(file.path, titleOf(file.path), false);
}

// Outside-file requests are handled one at a time, in arrival order.
let externalChain: Promise<void> = Promise.resolve();
function queueExternalFileFlow(): Promise<void> {
  externalChain = externalChain.then(runExternalFileFlow).catch((err) => reportFailure("打开文件", err));
  return externalChain;
}

let bridgeListenersRegistered = false;
/** Installed by the bridge module; registers the page's answers to bridge requests. */
let registerBridgeListeners: (() => void) | null = null;
export function setBridgeListenerRegistrar(fn: () => void): void {
  registerBridgeListeners = fn;
}

async function restoreLastSession(): Promise<void> {
  const session = await platform.vault.getLastSession().catch(() => null);
  if (!session) return;
  const vaults = await platform.vault.listVaults().catch(() => [] as Vault[]);
  const vault = vaults.find((v) => v.path === session.vaultPath);
  if (!vault) return;
  useVaultStore.getState().openVault(vault);
  await openIfReadable(vault.path, session.filePath);
}

/** The boot sequence; the page renders once it resolves. */
export async function boot(loadDisplaySettings: () => Promise<void>): Promise<void> {
  let booted = false;
  let requestedDuringBoot = false;
  await platform.externalFiles.onRequested(() => {
    if (booted) void queueExternalFileFlow();
    else requestedDuringBoot = true;
  });

  // Asked together: each answer is a round trip to the host, and the first screen waits for both.
  const [, pending] = await Promise.all([
    loadDisplaySettings().catch((err) => console.error("display settings failed", err)),
    platform.externalFiles.takePending().catch(() => null),
  ]);

  if (platform.mcp.available) {
    if (!bridgeListenersRegistered && registerBridgeListeners) {
      bridgeListenersRegistered = true;
      registerBridgeListeners();
    }
    platform.mcp
      .getConfig()
      .then((cfg) => (cfg?.enabled ? platform.mcp.start(cfg.port) : null))
      .catch(() => {});
  }

  if (pending) {
    await openExternalFile(pending);
  } else {
    await restoreLastSession();
  }

  booted = true;
  if (requestedDuringBoot) await queueExternalFileFlow();
}

/**
 * The shell's close request: save what is open, record the session, then let the window go. A
 * document that could not be written would go with the window, so then the writer decides.
 */
export async function handleCloseRequest(): Promise<void> {
  if (await flushAllEditors()) await closeWindow();
  else useAppDialogs.getState().setUnsavedClose(true);
}

export async function closeWindow(): Promise<void> {
  const vault = useVaultStore.getState().current;
  const { activeFile, panels } = usePanelStore.getState();
  const shown = activeFile && !activeFile.readonly ? activeFile : panels[0];
  if (vault && vault.kind !== "loose" && shown) {
    await platform.vault.saveLastSession(vault.path, shown.path).catch(() => {});
  }
  await platform.window.destroy();
}

/** The missing-vault dialog's answer; either way the page returns to the welcome screen. */
export async function resolveMissingVault(remove: boolean): Promise<void> {
  const vault = useAppDialogs.getState().missingVault;
  useAppDialogs.getState().dismissMissingVault();
  if (remove && vault) await platform.vault.removeVault(vault.path).catch((err) => reportFailure("移除书架", err));
  leaveVault();
}

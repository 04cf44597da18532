// What the sidebar does on disk and to the open documents. Every file operation is logged when it
// fails and followed by a tree refresh; nothing is shown to the writer.
import { flushAllEditors } from "../app/editorRegistry";
import { baseName, normalizePath, parentDir, titleOf } from "../app/paths";
import { platform } from "../app/platform";
import { leaveVault, openIfReadable } from "../app/session";
import { STORAGE_KEYS, writeStorage } from "../app/storageKeys";
import { useHistoryStore } from "../app/stores/historyStore";
import { usePanelStore, type Slot } from "../app/stores/panelStore";
import { useVaultStore } from "../app/stores/vaultStore";
import type { Vault } from "../app/types";
import { committedName, isNoOpDrop, relocatedPath, type RenameKind } from "./moves";
import { useRenameStore } from "./renameState";

export const NEW_FOLDER_NAME = "新文件夹";
export const NEW_FILE_NAME = "新文件.md";

function logFailure(what: string, err: unknown): void {
  console.error(`${what} failed`, err);
}

/** The open vault when it allows file operations (a loose file's folder does not). */
function realVault() {
  const vault = useVaultStore.getState().current;
  return vault && vault.kind !== "loose" ? vault : null;
}

async function refresh(): Promise<void> {
  await useVaultStore.getState().refreshTree();
}

function within(path: string, folder: string): boolean {
  const p = normalizePath(path);
  const f = normalizePath(folder);
  return p === f || p.startsWith(`${f}/`);
}

/**
 * After `oldPath` became `newPath`: panels showing it (or a document inside it) follow it, and so do
 * the selected folder and the remembered expansions. Both slots follow, because a panel left on the old
 * path would write the old file back on its next save.
 */
function relocate(oldPath: string, newPath: string): void {
  const panels = usePanelStore.getState();
  const focused = panels.focusedPanel;
  ([0, 1] as Slot[]).forEach((slot) => {
    const record = panels.panels[slot];
    if (!record || record.readonly) return;
    const moved = relocatedPath(record.path, oldPath, newPath);
    if (!moved) return;
    if (slot === 0) usePanelStore.getState().openFile(moved, titleOf(moved));
    else usePanelStore.getState().openInNewPanel(moved, titleOf(moved), false);
  });
  usePanelStore.getState().setFocusedPanel(focused);

  const vaults = useVaultStore.getState();
  const selected = vaults.selectedFolder && relocatedPath(vaults.selectedFolder, oldPath, newPath);
  if (selected) vaults.setSelectedFolder(selected);
  const vault = vaults.current;
  const expanded = vault ? vaults.expandedFoldersByVault[vault.path] : undefined;
  if (vault && expanded?.some((p) => within(p, oldPath))) {
    const map = {
      ...vaults.expandedFoldersByVault,
      [vault.path]: expanded.map((p) => relocatedPath(p, oldPath, newPath) ?? p),
    };
    useVaultStore.setState({ expandedFoldersByVault: map });
    writeStorage(STORAGE_KEYS.expandedFoldersByVault, JSON.stringify(map));
  }
}

function isExpanded(path: string): boolean {
  const { current, expandedFoldersByVault } = useVaultStore.getState();
  return !!current && (expandedFoldersByVault[current.path] ?? []).includes(path);
}

/** Runs a create command and refreshes the tree; the new path, or null when the host refused. */
async function createAndRefresh(command: string, create: () => Promise<string>): Promise<string | null> {
  let created: string | null = null;
  try {
    created = await create();
  } catch (err) {
    logFailure(command, err);
  }
  await refresh();
  return created;
}

/** "新建文件夹" / "新建子文件夹": the new folder's rename box opens, its parent expanded so it shows. */
export async function createFolder(parent: string): Promise<void> {
  const vault = realVault();
  if (!vault) return;
  const created = await createAndRefresh("create_dir", () => platform.fs.createDir(vault.path, parent, NEW_FOLDER_NAME));
  if (!created) return;
  if (normalizePath(parent) !== normalizePath(vault.path) && !isExpanded(parent)) {
    useVaultStore.getState().toggleFolderExpanded(parent);
  }
  useRenameStore.getState().start(created, "folder");
}

/** "新建文章" in the selected folder, then its rename box. */
export async function createArticle(folder: string): Promise<void> {
  const vault = realVault();
  if (!vault) return;
  const created = await createAndRefresh("create_file", () => platform.fs.createFile(vault.path, folder, NEW_FILE_NAME));
  if (created) useRenameStore.getState().start(created, "document");
}

/** Commits a rename box; an empty or unchanged text only closes it. */
export async function commitRename(kind: RenameKind, path: string, oldName: string, text: string): Promise<void> {
  useRenameStore.getState().stop();
  const name = committedName(kind, oldName, text);
  if (!name) return;
  if (kind === "vault") {
    await useVaultStore.getState().renameCurrentVault(name).catch((err) => logFailure("rename_vault", err));
    return;
  }
  const vault = realVault();
  if (!vault) return;
  // What was typed goes to the old file first; the panel then follows the file to its new name.
  await flushAllEditors();
  let renamed: string | null = null;
  try {
    renamed = await platform.fs.renameNode(vault.path, path, name);
  } catch (err) {
    logFailure("rename_node", err);
  }
  await refresh();
  if (renamed) relocate(path, renamed);
}

/** A drop of `source` on the folder `target`; drops that would change nothing are ignored. */
export async function moveItem(source: string | null, target: string): Promise<void> {
  const vault = realVault();
  if (!vault || isNoOpDrop(source, target)) return;
  await flushAllEditors();
  let moved: string | null = null;
  try {
    moved = await platform.fs.moveNode(vault.path, source!, target);
  } catch (err) {
    logFailure("move_node", err);
  }
  await refresh();
  if (moved) relocate(source!, moved);
}

/** Moves the item to the desktop trash (after the writer confirmed). */
export async function deleteItem(path: string): Promise<void> {
  const vault = realVault();
  if (!vault) return;
  try {
    await platform.fs.deleteNode(vault.path, path);
    const selected = useVaultStore.getState().selectedFolder;
    if (selected && within(selected, path)) useVaultStore.getState().setSelectedFolder(null);
  } catch (err) {
    logFailure("delete_node", err);
  }
  await refresh();
}

export async function revealItem(path: string): Promise<void> {
  const vault = realVault();
  if (!vault) return;
  await platform.fs.revealInExplorer(vault.path, path).catch((err) => logFailure("reveal_in_explorer", err));
}

/** A click on an article: an automatic snapshot of the current document, then the article in the main panel. */
export async function openArticle(path: string): Promise<void> {
  await useHistoryStore.getState().saveAuto();
  const panels = usePanelStore.getState();
  // Already in the main panel: opening it again would only drop its unsaved mark.
  if (panels.panels[0]?.path === path) return panels.setFocusedPanel(0);
  panels.openFile(path, titleOf(path));
}

export function openArticleInNewPanel(path: string): void {
  usePanelStore.getState().openInNewPanel(path, titleOf(path), false);
}

/** Opens a vault from the welcome page or the switcher, with the file it last showed. */
export async function enterVault(vault: Vault): Promise<void> {
  await platform.vault.touchVault(vault.path).catch((err) => logFailure("touch_vault", err));
  await flushAllEditors();
  usePanelStore.getState().closeFile();
  useVaultStore.getState().openVault(vault);
  if (vault.lastFile) await openIfReadable(vault.path, vault.lastFile);
}

/** "打开已有文件夹": registers the chosen folder under its own name and opens it. */
export async function addFolderAsVault(folder: string): Promise<void> {
  let vault: Vault;
  try {
    vault = await platform.vault.addVault(baseName(folder), folder);
  } catch (err) {
    logFailure("add_vault", err);
    return;
  }
  await enterVault(vault);
}

/** The create dialog: a new folder under `parent`, registered as a vault and opened. Resolves whether it worked. */
export async function createVault(parent: string, name: string): Promise<boolean> {
  const trimmed = name.trim();
  try {
    const folder = await platform.vault.createVaultFolder(parent, trimmed);
    const vault = await platform.vault.addVault(trimmed, folder);
    await enterVault(vault);
    return true;
  } catch (err) {
    logFailure("create vault", err);
    return false;
  }
}

/** "将所在文件夹加入书架": the loose file's folder becomes a vault, with the file still open. */
export async function adoptLooseFolder(): Promise<void> {
  const active = usePanelStore.getState().activeFile;
  const current = useVaultStore.getState().current;
  if (!active || current?.kind !== "loose") return;
  const folder = parentDir(active.path);
  let vault: Vault;
  try {
    vault = await platform.vault.addVault(baseName(folder), folder);
  } catch (err) {
    logFailure("add_vault", err);
    return;
  }
  await flushAllEditors();
  usePanelStore.getState().closeFile();
  useVaultStore.getState().openVault(vault);
  await openIfReadable(vault.path, active.path);
}

/** "创建 / 打开书架": back to the welcome page. */
export async function leaveToWelcome(): Promise<void> {
  await flushAllEditors();
  leaveVault();
}

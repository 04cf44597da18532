// What the sidebar does on disk and to the open documents. A file operation that fails is shown to
// the writer with the host's answer, and followed by a tree refresh.
import { useAppDialogs } from "../app/appDialogs";
import { flushAllEditors, focusEditor, releaseEditorFile } from "../app/editorRegistry";
import { failureMessage, reportFailure } from "../app/failures";
import { baseName, isWithin, normalizePath, parentDir, titleOf } from "../app/paths";
import { platform } from "../app/platform";
import { holdWritesUnder } from "../app/selfWriteGuard";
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

/** The open vault when it allows file operations (a loose file's folder does not). */
function realVault() {
  const vault = useVaultStore.getState().current;
  return vault && vault.kind !== "loose" ? vault : null;
}

async function refresh(): Promise<void> {
  const vault = useVaultStore.getState().current;
  const result = await useVaultStore.getState().refreshTree();
  if (result === "vault not found" && vault) useAppDialogs.getState().showMissingVault(vault);
  else if (result !== null) reportFailure("读取书架", result);
}

/** The slots showing `path` or a document inside it, side panel first. */
function slotsWithin(path: string): Slot[] {
  const { panels } = usePanelStore.getState();
  return ([1, 0] as const).filter((slot) => panels[slot] && !panels[slot]!.readonly && isWithin(panels[slot]!.path, path));
}

/** The keyboard goes back to the document being written, once the box that had it has gone. */
export function returnToEditor(): void {
  const { panels, focusedPanel } = usePanelStore.getState();
  const record = panels[focusedPanel];
  if (record && !record.readonly) focusEditor(focusedPanel);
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
  if (vault && expanded?.some((p) => isWithin(p, oldPath))) {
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
async function createAndRefresh(action: string, create: () => Promise<string>): Promise<string | null> {
  let created: string | null = null;
  try {
    created = await create();
  } catch (err) {
    reportFailure(action, err);
  }
  await refresh();
  return created;
}

/** "新建文件夹" / "新建子文件夹": the new folder's rename box opens, its parent expanded so it shows. */
export async function createFolder(parent: string): Promise<void> {
  const vault = realVault();
  if (!vault) return;
  const created = await createAndRefresh("新建文件夹", () => platform.fs.createDir(vault.path, parent, NEW_FOLDER_NAME));
  if (!created) return;
  if (normalizePath(parent) !== normalizePath(vault.path) && !isExpanded(parent)) {
    useVaultStore.getState().toggleFolderExpanded(parent);
  }
  useRenameStore.getState().start(created, "folder");
}

/** "新建文章" in the selected folder: opened in the main panel, with its rename box. */
export async function createArticle(folder: string): Promise<void> {
  const vault = realVault();
  if (!vault) return;
  const created = await createAndRefresh("新建文章", () => platform.fs.createFile(vault.path, folder, NEW_FILE_NAME));
  if (!created) return;
  await openArticle(created);
  useRenameStore.getState().start(created, "document");
}

/**
 * Commits a rename box; an empty or unchanged text only closes it. `thenWrite`: the box was left
 * with Enter, so the keyboard goes back to the editor (left by a press elsewhere, it is already
 * where the writer put it).
 */
export async function commitRename(kind: RenameKind, path: string, oldName: string, text: string, thenWrite = false): Promise<void> {
  useRenameStore.getState().stop();
  await renameItem(kind, path, oldName, text);
  if (thenWrite) returnToEditor();
}

async function renameItem(kind: RenameKind, path: string, oldName: string, text: string): Promise<void> {
  const name = committedName(kind, oldName, text);
  if (!name) return;
  if (kind === "vault") {
    await useVaultStore.getState().renameCurrentVault(name).catch((err) => reportFailure("重命名书架", err));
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
    reportFailure("重命名", err);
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
    reportFailure("移动", err);
  }
  await refresh();
  if (moved) relocate(source!, moved);
}

/**
 * Moves the item to the desktop trash (after the writer confirmed). What was typed goes into the file
 * first, so the trash holds it; panels showing it then close, so that no later save brings it back.
 */
export async function deleteItem(path: string): Promise<void> {
  const vault = realVault();
  if (!vault) return;
  await flushAllEditors();
  const release = holdWritesUnder(path);
  try {
    await platform.fs.deleteNode(vault.path, path);
  } catch (err) {
    release();
    reportFailure("删除", err);
    // Typing while the delete was under way was held back; it goes to the file now.
    await flushAllEditors();
    await refresh();
    return;
  }
  for (const slot of slotsWithin(path)) {
    releaseEditorFile(slot);
    usePanelStore.getState().closePanel(slot);
  }
  release();
  const selected = useVaultStore.getState().selectedFolder;
  if (selected && isWithin(selected, path)) useVaultStore.getState().setSelectedFolder(null);
  await refresh();
}

export async function revealItem(path: string): Promise<void> {
  const vault = realVault();
  if (!vault) return;
  await platform.fs.revealInExplorer(vault.path, path).catch((err) => reportFailure("在资源管理器中显示", err));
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

/**
 * Opens a vault from the welcome page or the switcher, with the file it last showed. A vault just
 * added (`added`) that shows no file opens on its root, where its first article is created.
 */
export async function enterVault(vault: Vault, added = false): Promise<void> {
  await platform.vault.touchVault(vault.path).catch((err) => reportFailure("记录书架打开时间", err));
  await flushAllEditors();
  usePanelStore.getState().closeFile();
  useVaultStore.getState().openVault(vault);
  const opened = vault.lastFile ? await openIfReadable(vault.path, vault.lastFile) : false;
  if (added && !opened && useVaultStore.getState().current === vault) useVaultStore.getState().setSelectedFolder(vault.path);
}

/** "打开已有文件夹": registers the chosen folder under its own name and opens it. */
export async function addFolderAsVault(folder: string): Promise<void> {
  let vault: Vault;
  try {
    vault = await platform.vault.addVault(baseName(folder), folder);
  } catch (err) {
    reportFailure("添加书架", err);
    return;
  }
  await enterVault(vault, true);
}

/**
 * The create dialog: a new folder under `parent`, registered as a vault and opened. Resolves to null
 * when it worked, else to the message the dialog shows.
 */
export async function createVault(parent: string, name: string): Promise<string | null> {
  const trimmed = name.trim();
  let vault: Vault;
  try {
    const folder = await platform.vault.createVaultFolder(parent, trimmed);
    vault = await platform.vault.addVault(trimmed, folder);
  } catch (err) {
    console.error("create vault failed", err);
    return failureMessage("创建书架", err);
  }
  await enterVault(vault, true);
  return null;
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
    reportFailure("加入书架", err);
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

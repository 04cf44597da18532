// Context menus of the vault row, folders and documents, and the delete confirmation.
import { FolderOpen, FolderPlus, PanelRight, Pencil, Trash2 } from "lucide-react";
import { usePanelStore } from "../app/stores/panelStore";
import { normalizePath } from "../app/paths";
import { createFolder, deleteItem, openArticleInNewPanel, revealItem } from "./actions";
import { ConfirmDialog, type MenuEntry } from "./chrome";
import { VAULT_RENAME, useRenameStore } from "./renameState";

export interface MenuAt {
  x: number;
  y: number;
  items: MenuEntry[];
}

/** Right-click point, or the lower right corner of a "more" button. */
export function menuPoint(e: React.MouseEvent): { x: number; y: number } {
  if (e.type === "contextmenu") return { x: e.clientX, y: e.clientY };
  const box = (e.currentTarget as HTMLElement).getBoundingClientRect();
  return { x: box.right, y: box.bottom };
}

export interface DeleteRequest {
  path: string;
  name: string;
  isDir: boolean;
}

export function vaultMenu(vaultPath: string): MenuEntry[] {
  return [
    { label: "新建文件夹", icon: <FolderPlus size={14} />, action: () => void createFolder(vaultPath) },
    "divider",
    { label: "重命名", icon: <Pencil size={14} />, action: () => useRenameStore.getState().start(VAULT_RENAME, "vault") },
    { label: "在资源管理器中显示", icon: <FolderOpen size={14} />, action: () => void revealItem(vaultPath) },
  ];
}

export function folderMenu(path: string, name: string, askDelete: (r: DeleteRequest) => void): MenuEntry[] {
  return [
    { label: "新建子文件夹", icon: <FolderPlus size={14} />, action: () => void createFolder(path) },
    "divider",
    { label: "重命名", icon: <Pencil size={14} />, action: () => useRenameStore.getState().start(path, "folder") },
    { label: "在资源管理器中显示", icon: <FolderOpen size={14} />, action: () => void revealItem(path) },
    "divider",
    { label: "删除", icon: <Trash2 size={14} />, danger: true, action: () => askDelete({ path, name, isDir: true }) },
  ];
}

function shownInPanel(path: string): boolean {
  const key = normalizePath(path);
  return usePanelStore.getState().panels.some((p) => p !== null && normalizePath(p.path) === key);
}

export function documentMenu(path: string, name: string, askDelete: (r: DeleteRequest) => void): MenuEntry[] {
  const items: MenuEntry[] = [
    { label: "重命名", icon: <Pencil size={14} />, action: () => useRenameStore.getState().start(path, "document") },
  ];
  if (!shownInPanel(path)) {
    items.push({ label: "在新分页中打开", icon: <PanelRight size={14} />, action: () => openArticleInNewPanel(path) });
  }
  items.push(
    { label: "在资源管理器中显示", icon: <FolderOpen size={14} />, action: () => void revealItem(path) },
    "divider",
    { label: "删除", icon: <Trash2 size={14} />, danger: true, action: () => askDelete({ path, name, isDir: false }) },
  );
  return items;
}

export function DeleteConfirm({ request, onClose }: { request: DeleteRequest; onClose(): void }) {
  return (
    <ConfirmDialog
      title={request.isDir ? "删除文件夹" : "删除文件"}
      cancelLabel="取消"
      confirmLabel="删除"
      danger
      onCancel={onClose}
      onConfirm={() => {
        onClose();
        void deleteItem(request.path);
      }}
    >
      确定要删除 “{request.name}” 吗？
      <br />
      {request.isDir ? "目录下的全部文件都将被移入系统回收站。" : "它将被移入系统回收站。"}
    </ConfirmDialog>
  );
}


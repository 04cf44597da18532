// Places in the frame that later features fill: the welcome page, the folder tree with the vault
// switcher, the article list and the vault-list sort menu (sidebar), the history pane, the find panel
// and the settings dialog. Until then each shows the least that keeps the page usable.
import { FileText } from "lucide-react";
import { normalizePath, titleOf } from "./paths";
import { usePanelStore } from "./stores/panelStore";
import { useVaultStore } from "./stores/vaultStore";
import type { TreeNode } from "./types";

export function WelcomeSlot() {
  return <div className="welcome-placeholder">青帆</div>;
}

export function VaultSortMenuSlot() {
  return null;
}

export function FolderTreeSlot() {
  const name = useVaultStore((s) => s.current?.name);
  return <div className="pane-heading">{name}</div>;
}

function filesIn(nodes: TreeNode[], folder: string): TreeNode[] {
  const key = normalizePath(folder);
  for (const node of nodes) {
    if (!node.isDir) continue;
    if (normalizePath(node.path) === key) return (node.children ?? []).filter((n) => !n.isDir);
    const inner = filesIn(node.children ?? [], folder);
    if (inner.length) return inner;
  }
  return [];
}

export function ArticleListSlot() {
  const tree = useVaultStore((s) => s.fileTree);
  const root = useVaultStore((s) => s.current?.path ?? "");
  const folder = useVaultStore((s) => s.selectedFolder);
  const activePath = usePanelStore((s) => s.panels[0]?.path);
  if (folder === null) return null;
  const files = normalizePath(folder) === normalizePath(root) ? tree.filter((n) => !n.isDir) : filesIn(tree, folder);
  return (
    <ul className="article-list-placeholder">
      {files.map((file) => (
        <li key={file.path}>
          <button
            type="button"
            className={file.path === activePath ? "active" : ""}
            onClick={() => usePanelStore.getState().openFile(file.path, titleOf(file.path))}
          >
            <FileText size={14} /> {titleOf(file.path)}
          </button>
        </li>
      ))}
    </ul>
  );
}

export function HistoryPaneSlot() {
  return <div className="pane-heading">历史记录</div>;
}

export function FindPanelSlot() {
  return <div className="pane-heading">搜索</div>;
}

/** Reads `settingsOpen` from the page's dialog state once the dialog exists. */
export function SettingsDialogSlot() {
  return null;
}

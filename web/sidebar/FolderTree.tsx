import { BookOpen, Folder, FolderOpen, MoreHorizontal } from "lucide-react";
import { useMemo, useRef, useState } from "react";
import { normalizePath } from "../app/paths";
import { useVaultStore } from "../app/stores/vaultStore";
import type { TreeNode } from "../app/types";
import { moveItem } from "./actions";
import { ContextMenu } from "./chrome";
import { dropSource, setDraggedFolder } from "./dragState";
import { DeleteConfirm, folderMenu, menuPoint, vaultMenu, type DeleteRequest, type MenuAt } from "./menus";
import { RenameBox } from "./RenameBox";
import { VAULT_RENAME, useRenameStore } from "./renameState";
import { SortButton } from "./SortButton";
import { loadTreeSort, saveTreeSort, sortTree, type TreeSort } from "./sorting";

const TREE_FIELDS = [
  { field: "name", label: "名称" },
  { field: "modified", label: "修改时间" },
  { field: "created", label: "创建时间" },
] as const;

/** The row highlight while dragging over it; cleared 50 ms after leaving unless another row is entered. */
function useDropHighlight() {
  const [over, setOver] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const enter = (path: string) => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    setOver(path);
  };
  const leave = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      timer.current = null;
      setOver(null);
    }, 50);
  };
  const clear = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    setOver(null);
  };
  return { over, enter, leave, clear };
}

/** The open vault's folders (documents are listed by the article list). */
export function FolderTree() {
  const vault = useVaultStore((s) => s.current);
  const fileTree = useVaultStore((s) => s.fileTree);
  const selected = useVaultStore((s) => s.selectedFolder);
  const expandedByVault = useVaultStore((s) => s.expandedFoldersByVault);
  const renameTarget = useRenameStore((s) => s.target);
  const [sort, setSort] = useState<TreeSort>(loadTreeSort);
  const [menu, setMenu] = useState<MenuAt | null>(null);
  const [deleting, setDeleting] = useState<DeleteRequest | null>(null);
  const drop = useDropHighlight();

  const sorted = useMemo(() => sortTree(fileTree, sort), [fileTree, sort]);
  if (!vault) return null;
  const loose = vault.kind === "loose";
  const expanded = new Set(expandedByVault[vault.path] ?? []);
  const selectedKey = selected === null ? null : normalizePath(selected);

  const select = (path: string) => {
    const store = useVaultStore.getState();
    store.setSelectedFolder(selectedKey === normalizePath(path) ? null : path);
  };

  const dropHandlers = (target: string) =>
    loose
      ? {}
      : {
          onDragOver: (e: React.DragEvent) => {
            e.preventDefault();
            e.stopPropagation();
            e.dataTransfer.dropEffect = "move";
            drop.enter(target);
          },
          onDragLeave: (e: React.DragEvent) => {
            e.stopPropagation();
            drop.leave();
          },
          onDrop: (e: React.DragEvent) => {
            e.preventDefault();
            e.stopPropagation();
            drop.clear();
            const source = dropSource(e.dataTransfer);
            setDraggedFolder(null);
            void moveItem(source, target);
          },
        };

  const openVaultMenu = (e: React.MouseEvent) => {
    e.preventDefault();
    e.stopPropagation();
    if (loose) return;
    setMenu({ ...menuPoint(e), items: vaultMenu(vault.path) });
  };

  const rows: React.ReactNode[] = [];
  const addRows = (nodes: TreeNode[], level: number) => {
    for (const node of nodes) {
      if (!node.isDir) continue;
      const isOpen = expanded.has(node.path);
      const renaming = renameTarget === node.path;
      rows.push(
        <div
          key={node.path}
          className={[
            "sb-row",
            selectedKey === normalizePath(node.path) ? "is-selected" : "",
            drop.over === node.path ? "is-drop" : "",
          ].join(" ")}
          style={{ paddingLeft: 8 + 12 * level }}
          data-path={node.path}
          draggable={!loose && !renaming}
          onDragStart={(e) => {
            setDraggedFolder(node.path);
            e.dataTransfer.effectAllowed = "move";
            e.dataTransfer.setData("text/plain", node.name);
          }}
          onDragEnd={() => setDraggedFolder(null)}
          {...dropHandlers(node.path)}
          onClick={() => !renaming && select(node.path)}
          onContextMenu={(e) => {
            e.preventDefault();
            e.stopPropagation();
            if (loose) return;
            setMenu({ ...menuPoint(e), items: folderMenu(node.path, node.name, setDeleting) });
          }}
        >
          <span
            className="sb-row-icon"
            onClick={(e) => {
              e.stopPropagation();
              useVaultStore.getState().toggleFolderExpanded(node.path);
            }}
          >
            {isOpen ? <FolderOpen size={15} /> : <Folder size={15} />}
          </span>
          {renaming ? <RenameBox kind="folder" path={node.path} name={node.name} /> : <span className="sb-row-name">{node.name}</span>}
        </div>,
      );
      if (isOpen && node.children) addRows(node.children, level + 1);
    }
  };
  addRows(sorted, 0);
  const hasFolders = sorted.some((n) => n.isDir);

  return (
    <div className="sb-tree" onContextMenu={openVaultMenu} {...dropHandlers(vault.path)}>
      <div
        className={[
          "sb-row sb-vault-row",
          selectedKey === normalizePath(vault.path) ? "is-selected" : "",
          drop.over === vault.path ? "is-drop" : "",
        ].join(" ")}
        data-path={vault.path}
        {...dropHandlers(vault.path)}
        onClick={() => renameTarget !== VAULT_RENAME && select(vault.path)}
        onContextMenu={openVaultMenu}
      >
        <span className="sb-row-icon">
          <BookOpen size={15} />
        </span>
        {renameTarget === VAULT_RENAME ? (
          <RenameBox kind="vault" path={vault.path} name={vault.name} />
        ) : (
          <span className="sb-row-name">{vault.name}</span>
        )}
        {!loose && (
          <span className="sb-row-tools" onClick={(e) => e.stopPropagation()}>
            <SortButton
              fields={TREE_FIELDS}
              value={sort}
              onChange={(next) => {
                setSort(next);
                saveTreeSort(next);
              }}
            />
            <button className="sb-icon-btn" aria-label="更多" onClick={openVaultMenu}>
              <MoreHorizontal size={14} />
            </button>
          </span>
        )}
      </div>
      {rows}
      {!hasFolders && !loose && <div className="sb-empty">暂无文件夹</div>}
      {menu && <ContextMenu x={menu.x} y={menu.y} items={menu.items} onClose={() => setMenu(null)} />}
      {deleting && <DeleteConfirm request={deleting} onClose={() => setDeleting(null)} />}
    </div>
  );
}

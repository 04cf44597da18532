import { FilePlus2, MoreHorizontal } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { formatCount } from "../editor/counting";
import { normalizePath, pathSegments, relativePath, stripMd } from "../app/paths";
import { useLayoutStore } from "../app/stores/layoutStore";
import { usePanelStore } from "../app/stores/panelStore";
import { usePreviewStore } from "../app/stores/previewStore";
import { useVaultStore } from "../app/stores/vaultStore";
import type { TreeNode } from "../app/types";
import { createArticle, openArticle } from "./actions";
import { ContextMenu } from "./chrome";
import { CENTER_FILE_TYPE, setDraggedFolder } from "./dragState";
import { formatDate } from "./format";
import { DeleteConfirm, documentMenu, menuPoint, type DeleteRequest, type MenuAt } from "./menus";
import { RenameBox } from "./RenameBox";
import { useRenameStore } from "./renameState";
import { SortButton } from "./SortButton";
import { loadListSort, saveListSort, sortArticles, type ListSort } from "./sorting";

const LIST_FIELDS = [
  { field: "name", label: "名称" },
  { field: "modified", label: "修改时间" },
  { field: "created", label: "创建时间" },
  { field: "words", label: "字数" },
] as const;

/** The documents directly inside `folder` (the vault root's own when it is the root). */
export function documentsIn(tree: readonly TreeNode[], root: string, folder: string): TreeNode[] {
  const target = normalizePath(folder);
  if (target === normalizePath(root)) return tree.filter((n) => !n.isDir);
  const find = (nodes: readonly TreeNode[]): TreeNode | null => {
    for (const node of nodes) {
      if (!node.isDir) continue;
      const key = normalizePath(node.path);
      if (key === target) return node;
      if (target.startsWith(`${key}/`) && node.children) return find(node.children);
    }
    return null;
  };
  return (find(tree)?.children ?? []).filter((n) => !n.isDir);
}

/** The documents of the selected folder; collapsed in focus mode, on another tab or without a folder. */
export function ArticleList() {
  const vault = useVaultStore((s) => s.current);
  const tree = useVaultStore((s) => s.fileTree);
  const liveFolder = useVaultStore((s) => s.selectedFolder);
  const activePath = usePanelStore((s) => s.activeFile?.path ?? null);
  const cache = usePreviewStore((s) => s.cache);
  const renameTarget = useRenameStore((s) => s.target);
  const expanded = useLayoutStore((s) => !s.focusMode && s.sidebarTab === "files") && liveFolder !== null;
  const [sort, setSort] = useState<ListSort>(loadListSort);
  const [menu, setMenu] = useState<MenuAt | null>(null);
  const [deleting, setDeleting] = useState<DeleteRequest | null>(null);

  // While collapsing, keep showing what was shown when the collapse began.
  const shown = useRef({ vault, tree, folder: liveFolder });
  if (expanded) shown.current = { vault, tree, folder: liveFolder };
  const { vault: v, tree: t, folder } = shown.current;

  const docs = useMemo(
    () => (v && folder ? sortArticles(documentsIn(t, v.path, folder), sort, (p) => cache[p]?.words) : []),
    [v, t, folder, sort, cache],
  );

  useEffect(() => {
    if (!expanded || !v) return;
    const ensure = usePreviewStore.getState().ensure;
    for (const doc of docs) ensure(v.path, doc.path, doc.modifiedAt);
  }, [expanded, v, docs]);

  if (!v) return null;
  const loose = v.kind === "loose";
  if (!folder) return <div className="sb-list"><div className="sb-empty sb-list-empty">选择左侧文件夹查看文章</div></div>;

  const segments = normalizePath(folder) === normalizePath(v.path) ? [v.name] : pathSegments(relativePath(v.path, folder));
  const last = segments[segments.length - 1];
  const totalWords = docs.reduce((sum, d) => sum + (cache[d.path]?.words ?? 0), 0);
  const activeKey = activePath && normalizePath(activePath);

  const openMenu = (e: React.MouseEvent, doc: TreeNode) => {
    e.preventDefault();
    e.stopPropagation();
    if (loose) return;
    setMenu({ ...menuPoint(e), items: documentMenu(doc.path, doc.name, setDeleting) });
  };

  return (
    <div className="sb-list">
      {!loose && (
        <div className="sb-list-header">
          <div className="sb-list-path" title={segments.join(" ／ ")}>
            {segments.length > 1 && <span className="sb-list-parents">{segments.slice(0, -1).join(" ／ ")} ／ </span>}
            <span className="sb-list-folder">{last}</span>
          </div>
          <div className="sb-list-meta">
            <span className="sb-list-count">
              {docs.length} 篇 · {formatCount(totalWords)}
            </span>
            <SortButton
              fields={LIST_FIELDS}
              value={sort}
              onChange={(next) => {
                setSort(next);
                saveListSort(next);
              }}
            />
          </div>
        </div>
      )}
      <div className="sb-list-items">
        {docs.length === 0 && <div className="sb-empty sb-list-empty">此文件夹暂无文章</div>}
        {docs.map((doc) => {
          const entry = cache[doc.path];
          const renaming = renameTarget === doc.path;
          return (
            <div
              key={doc.path}
              className={`sb-article${activeKey === normalizePath(doc.path) ? " is-active" : ""}`}
              data-path={doc.path}
              draggable={!loose && !renaming}
              onDragStart={(e) => {
                setDraggedFolder(null);
                e.dataTransfer.effectAllowed = "move";
                e.dataTransfer.setData(CENTER_FILE_TYPE, doc.path);
              }}
              onClick={() => !renaming && void openArticle(doc.path)}
              onContextMenu={(e) => openMenu(e, doc)}
            >
              <div className="sb-article-title">
                {renaming ? <RenameBox kind="document" path={doc.path} name={doc.name} /> : <span>{stripMd(doc.name)}</span>}
                {!loose && (
                  <button className="sb-icon-btn sb-article-more" aria-label="更多" onClick={(e) => openMenu(e, doc)}>
                    <MoreHorizontal size={14} />
                  </button>
                )}
              </div>
              {entry?.preview && <div className="sb-article-preview">{entry.preview}</div>}
              <div className="sb-article-meta">
                {formatDate(doc.modifiedAt)}
                {entry && ` · ${entry.words} 字`}
              </div>
            </div>
          );
        })}
      </div>
      {!loose && (
        <button className="sb-new-article" onClick={() => void createArticle(folder)}>
          <FilePlus2 size={14} /> 新建文章
        </button>
      )}
      {menu && <ContextMenu x={menu.x} y={menu.y} items={menu.items} onClose={() => setMenu(null)} />}
      {deleting && <DeleteConfirm request={deleting} onClose={() => setDeleting(null)} />}
    </div>
  );
}

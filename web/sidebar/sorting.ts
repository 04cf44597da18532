// Orderings of the tree, the article list and the vault list, and the two sort preferences kept in
// local storage.
import { STORAGE_KEYS, readStorage, writeStorage } from "../app/storageKeys";
import type { DisplaySettings, TreeNode, Vault } from "../app/types";

export type SortDir = "asc" | "desc";
export type TreeSortField = "name" | "modified" | "created";
export type ListSortField = TreeSortField | "words";

export interface TreeSort {
  field: TreeSortField;
  dir: SortDir;
}

export interface ListSort {
  field: ListSortField;
  dir: SortDir;
}

export const DEFAULT_TREE_SORT: TreeSort = { field: "name", dir: "asc" };
export const DEFAULT_LIST_SORT: ListSort = { field: "name", dir: "asc" };

const TREE_FIELDS: readonly TreeSortField[] = ["name", "modified", "created"];
const LIST_FIELDS: readonly ListSortField[] = ["name", "modified", "created", "words"];

// Chinese collation puts Han names in pinyin order, which is what the writers expect.
const collator = new Intl.Collator("zh");

export function compareNames(a: string, b: string): number {
  return collator.compare(a.toLowerCase(), b.toLowerCase());
}

/** A stored preference that is not one of the known values falls back to the default. */
function parseSort<F extends string>(raw: string | null, fields: readonly F[], fallback: { field: F; dir: SortDir }): { field: F; dir: SortDir } {
  if (!raw) return fallback;
  try {
    const value = JSON.parse(raw) as { field?: unknown; dir?: unknown };
    if (value && fields.includes(value.field as F) && (value.dir === "asc" || value.dir === "desc")) {
      return { field: value.field as F, dir: value.dir };
    }
  } catch {
    /* not JSON: default */
  }
  return fallback;
}

export function loadTreeSort(): TreeSort {
  return parseSort(readStorage(STORAGE_KEYS.fileTreeSort), TREE_FIELDS, DEFAULT_TREE_SORT);
}

export function saveTreeSort(sort: TreeSort): void {
  writeStorage(STORAGE_KEYS.fileTreeSort, JSON.stringify(sort));
}

export function loadListSort(): ListSort {
  return parseSort(readStorage(STORAGE_KEYS.centerListSort), LIST_FIELDS, DEFAULT_LIST_SORT);
}

export function saveListSort(sort: ListSort): void {
  writeStorage(STORAGE_KEYS.centerListSort, JSON.stringify(sort));
}

function compareByField(a: TreeNode, b: TreeNode, field: TreeSortField): number {
  if (field === "modified") return a.modifiedAt - b.modifiedAt;
  if (field === "created") return a.createdAt - b.createdAt;
  return compareNames(a.name, b.name);
}

/** Folders always come first; the direction reverses only the comparison within each group. */
export function compareNodes(a: TreeNode, b: TreeNode, sort: TreeSort): number {
  if (a.isDir !== b.isDir) return a.isDir ? -1 : 1;
  const c = compareByField(a, b, sort.field);
  return sort.dir === "desc" ? -c : c;
}

/** A sorted copy of the tree, every level included. */
export function sortTree(nodes: readonly TreeNode[], sort: TreeSort): TreeNode[] {
  return nodes
    .map((node) => (node.children ? { ...node, children: sortTree(node.children, sort) } : node))
    .sort((a, b) => compareNodes(a, b, sort));
}

/** Documents of one folder; `words` uses the cached counts, a document without one counting -1. */
export function sortArticles(
  files: readonly TreeNode[],
  sort: ListSort,
  wordsOf: (path: string) => number | undefined,
): TreeNode[] {
  const compare = (a: TreeNode, b: TreeNode): number => {
    if (sort.field !== "words") return compareByField(a, b, sort.field);
    return (wordsOf(a.path) ?? -1) - (wordsOf(b.path) ?? -1);
  };
  return [...files].sort((a, b) => (sort.dir === "desc" ? -compare(a, b) : compare(a, b)));
}

/** The vaults whose name or path contains the search text, in the order the writer chose. */
export function visibleVaults(vaults: readonly Vault[], query: string, order: DisplaySettings["vaultSort"]): Vault[] {
  const needle = query.trim().toLowerCase();
  const matching = needle
    ? vaults.filter((v) => v.name.toLowerCase().includes(needle) || v.path.toLowerCase().includes(needle))
    : [...vaults];
  if (order === "name") return matching.sort((a, b) => compareNames(a.name, b.name));
  if (order === "added") {
    return matching.sort((a, b) => (b.createdAt ?? b.lastOpenedAt) - (a.createdAt ?? a.lastOpenedAt));
  }
  return matching.sort((a, b) => b.lastOpenedAt - a.lastOpenedAt);
}

import { create } from "zustand";
import { platform } from "../platform";
import { STORAGE_KEYS, readStorage, writeStorage } from "../storageKeys";
import { errorText } from "../transport";
import type { TreeNode, VaultRecord } from "../types";

export type RefreshResult = null | "vault not found" | "scan failed" | "unknown";

export interface VaultState {
  current: VaultRecord | null;
  fileTree: TreeNode[];
  isRenaming: boolean;
  expandedFoldersByVault: Record<string, string[]>;
  selectedFolder: string | null;
  openVault(vault: VaultRecord): void;
  closeVault(): void;
  setFileTree(tree: TreeNode[]): void;
  setIsRenaming(flag: boolean): void;
  setSelectedFolder(path: string | null): void;
  toggleFolderExpanded(path: string): void;
  refreshTree(): Promise<RefreshResult>;
  renameCurrentVault(newName: string): Promise<void>;
}

/** Keeps only an object whose values are lists of strings; anything else in storage is dropped. */
export function parseExpandedFolders(raw: string | null): Record<string, string[]> {
  if (!raw) return {};
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch {
    return {};
  }
  if (!value || typeof value !== "object" || Array.isArray(value)) return {};
  const result: Record<string, string[]> = {};
  for (const [key, list] of Object.entries(value)) {
    if (Array.isArray(list) && list.every((item) => typeof item === "string")) result[key] = list;
  }
  return result;
}

export const useVaultStore = create<VaultState>()((set, get) => ({
  current: null,
  fileTree: [],
  isRenaming: false,
  expandedFoldersByVault: parseExpandedFolders(readStorage(STORAGE_KEYS.expandedFoldersByVault)),
  selectedFolder: null,
  openVault: (vault) => set({ current: vault, fileTree: [], isRenaming: false, selectedFolder: null }),
  closeVault: () => set({ current: null, fileTree: [], isRenaming: false, selectedFolder: null }),
  setFileTree: (fileTree) => set({ fileTree }),
  setIsRenaming: (isRenaming) => set({ isRenaming }),
  setSelectedFolder: (selectedFolder) => set({ selectedFolder }),
  toggleFolderExpanded: (path) => {
    const { current, expandedFoldersByVault } = get();
    if (!current) return;
    const list = expandedFoldersByVault[current.path] ?? [];
    const next = list.includes(path) ? list.filter((p) => p !== path) : [...list, path];
    const map = { ...expandedFoldersByVault, [current.path]: next };
    set({ expandedFoldersByVault: map });
    writeStorage(STORAGE_KEYS.expandedFoldersByVault, JSON.stringify(map));
  },
  refreshTree: async () => {
    const vault = get().current;
    if (!vault || vault.kind === "loose") return null;
    try {
      const tree = await platform.fs.scanVault(vault.path);
      // The writer may have left the vault while the scan ran.
      if (get().current === vault) set({ fileTree: tree });
      return null;
    } catch (err) {
      const text = errorText(err);
      return text === "vault not found" || text === "scan failed" ? text : "unknown";
    }
  },
  renameCurrentVault: async (newName) => {
    const vault = get().current;
    if (!vault) return;
    await platform.vault.renameVault(vault.path, newName);
    const now = get().current;
    if (now && now.path === vault.path) set({ current: { ...now, name: newName } });
  },
}));

export const vaultStore = useVaultStore;

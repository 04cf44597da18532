// The three interface preferences kept in the browser's local storage.
export const STORAGE_KEYS = {
  expandedFoldersByVault: "expandedFoldersByVault",
  fileTreeSort: "fileTreeSort",
  centerListSort: "centerListSort",
} as const;

export function readStorage(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** Storage may be full or switched off; the preference is then simply not kept. */
export function writeStorage(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    /* ignored */
  }
}

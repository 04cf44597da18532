// Remembers the files the page wrote itself, so the watcher's echo of our own write is not mistaken for
// an outside change.
import { platform } from "./platform";
import { pathKey, resolvePath } from "./paths";

export const SELF_WRITE_WINDOW_MS = 1500;

const written = new Map<string, number>();

export function recordSelfWrite(path: string, at = Date.now()): void {
  written.set(pathKey(path), at);
}

/** True while `path` was written by the page less than 1500 ms ago; older entries are dropped. */
export function isSelfWrite(path: string, now = Date.now()): boolean {
  const key = pathKey(path);
  const at = written.get(key);
  if (at === undefined) return false;
  if (now - at < SELF_WRITE_WINDOW_MS) return true;
  written.delete(key);
  return false;
}

export function clearSelfWrites(): void {
  written.clear();
}

/** The one way the page writes a document: write, then record the resolved path. */
export async function writeDocument(vaultRoot: string, path: string, content: string): Promise<void> {
  await platform.fs.writeFile(vaultRoot, path, content);
  recordSelfWrite(resolvePath(vaultRoot, path));
}

// The one way the page writes a document. It remembers the files it wrote, so the watcher's echo of
// our own write is not mistaken for an outside change, and refuses writes into files being deleted.
import { platform } from "./platform";
import { isWithin, normalizePath, pathKey, resolvePath } from "./paths";

export const SELF_WRITE_WINDOW_MS = 1500;
/** Why a write into a file or folder on its way to the trash is refused. */
export const LEAVING_ERROR = "file is being deleted";

/** Files and folders being deleted: a save into them would bring them back. */
const leaving = new Set<string>();

/** Refuses writes into `path` (a file, or everything in a folder) until the returned function runs. */
export function holdWritesUnder(path: string): () => void {
  const key = normalizePath(path);
  leaving.add(key);
  return () => leaving.delete(key);
}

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
  const target = resolvePath(vaultRoot, path);
  for (const gone of leaving) if (isWithin(target, gone)) throw LEAVING_ERROR;
  await platform.fs.writeFile(vaultRoot, path, content);
  recordSelfWrite(target);
}

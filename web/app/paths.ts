// Path helpers shared by every part of the page. Paths arrive from the host as absolute strings in the
// host's own form (backslashes on Windows); these functions never touch the disk.

/** Backslashes to `/`, trailing slashes removed (a path of only slashes stays `/`). */
export function normalizePath(path: string): string {
  const forward = path.replace(/\\/g, "/");
  const trimmed = forward.replace(/\/+$/, "");
  return trimmed === "" && forward !== "" ? "/" : trimmed;
}

export function pathSegments(path: string): string[] {
  return normalizePath(path).split("/").filter((s) => s !== "");
}

/** The file's path below `root`; a file outside the root comes back normalised but whole. */
export function relativePath(root: string, file: string): string {
  const f = normalizePath(file);
  const r = normalizePath(root);
  const prefix = r.endsWith("/") ? r : `${r}/`;
  return f.startsWith(prefix) ? f.slice(prefix.length) : f;
}

export function baseName(path: string): string {
  const segments = pathSegments(path);
  return segments.length ? segments[segments.length - 1] : "";
}

export function stripMd(name: string): string {
  return name.replace(/\.md$/i, "");
}

/** A document's title: its file name without `.md`. */
export function titleOf(path: string): string {
  return stripMd(baseName(path));
}

export function joinPath(root: string, relative: string): string {
  return `${root.replace(/[\\/]+$/, "")}/${relative.replace(/^[\\/]+/, "")}`;
}

export function isAbsolutePath(path: string): boolean {
  return /^[A-Za-z]:/.test(path) || path.startsWith("/") || path.startsWith("\\\\");
}

export function resolvePath(root: string, path: string): string {
  return isAbsolutePath(path) ? normalizePath(path) : joinPath(root, path);
}

/** Cut at the last backslash when there is one, else at the last `/`; no separator: its own parent. */
export function parentDir(path: string): string {
  const cut = path.includes("\\") ? path.lastIndexOf("\\") : path.lastIndexOf("/");
  if (cut < 0) return path;
  if (cut === 0) return path.slice(0, 1);
  return path.slice(0, cut);
}

/** `path` is `folder` itself or lies inside it. */
export function isWithin(path: string, folder: string): boolean {
  const p = normalizePath(path);
  const f = normalizePath(folder);
  return p === f || p.startsWith(f.endsWith("/") ? f : `${f}/`);
}

/** The key under which two spellings of one path compare equal: forward slashes, lower case. */
export function pathKey(path: string): string {
  return path.replace(/\\/g, "/").toLowerCase();
}

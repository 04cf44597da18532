// Rules for moving and renaming tree items: when a drop changes nothing, and where the active document
// lives afterwards.
import { normalizePath, parentDir, stripMd } from "../app/paths";

/** A drop that would change nothing (or that the host would refuse as a move into itself). */
export function isNoOpDrop(source: string | null | undefined, target: string): boolean {
  if (!source) return true;
  const src = normalizePath(source);
  const dst = normalizePath(target);
  return dst === src || dst.startsWith(`${src}/`) || dst === normalizePath(parentDir(source));
}

/**
 * Where the active file is after `oldPath` became `newPath`: the new path when it was the moved item,
 * the new folder plus the rest of its path when it lay inside a moved folder, otherwise null.
 */
export function relocatedPath(active: string, oldPath: string, newPath: string): string | null {
  const a = normalizePath(active);
  const o = normalizePath(oldPath);
  if (a === o) return newPath;
  if (!a.startsWith(`${o}/`)) return null;
  const rest = a.slice(o.length);
  return newPath + (newPath.includes("\\") ? rest.replace(/\//g, "\\") : rest);
}

export type RenameKind = "vault" | "folder" | "document";

/** The text shown in a rename box: documents without `.md`. */
export function renameBoxText(kind: RenameKind, name: string): string {
  return kind === "document" ? stripMd(name) : name;
}

/** The new name to send for a committed rename box, or null when the text is empty or unchanged. */
export function committedName(kind: RenameKind, oldName: string, text: string): string | null {
  const trimmed = text.trim();
  if (!trimmed || trimmed === renameBoxText(kind, oldName)) return null;
  return kind === "document" ? `${trimmed}.md` : trimmed;
}

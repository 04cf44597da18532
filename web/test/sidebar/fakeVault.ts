// A vault on an in-memory disk behind the fake host: enough of the file commands for the sidebar's flows.
import type { TreeNode } from "../../app/types";
import { installFakeHost, type FakeHost } from "../app/fakeHost";

export const ROOT = "/home/u/笔记";

export interface FakeVault {
  host: FakeHost;
  /** Path -> file text, or null for a folder. */
  disk: Map<string, string | null>;
  /** Commands made to fail with the given text. */
  failures: Record<string, string>;
}

function parentOf(path: string): string {
  return path.slice(0, path.lastIndexOf("/"));
}

function tree(disk: Map<string, string | null>, dir: string): TreeNode[] {
  return [...disk.keys()]
    .filter((p) => parentOf(p) === dir)
    .map((p) => {
      const isDir = disk.get(p) === null;
      return { name: p.slice(dir.length + 1), path: p, isDir, children: isDir ? tree(disk, p) : null, modifiedAt: 1, createdAt: 1 };
    });
}

function freeName(disk: Map<string, string | null>, dir: string, name: string): string {
  const stem = name.replace(/\.md$/, "");
  const ext = name.endsWith(".md") ? ".md" : "";
  let candidate = `${dir}/${name}`;
  for (let n = 2; disk.has(candidate); n++) candidate = `${dir}/${stem}_${n}${ext}`;
  return candidate;
}

/** Moves `from` and everything under it to `to`. */
function relocate(disk: Map<string, string | null>, from: string, to: string): void {
  for (const [p, v] of [...disk]) {
    if (p === from || p.startsWith(`${from}/`)) {
      disk.delete(p);
      disk.set(to + p.slice(from.length), v);
    }
  }
}

export function installFakeVault(entries: Record<string, string | null>): FakeVault {
  const disk = new Map<string, string | null>(Object.entries(entries).map(([k, v]) => [`${ROOT}/${k}`, v]));
  const failures: Record<string, string> = {};
  const guard = (cmd: string) => {
    if (failures[cmd]) throw failures[cmd];
  };
  const host = installFakeHost({
    scan_vault: () => tree(disk, ROOT),
    read_file: ({ path }) => {
      guard("read_file");
      const text = disk.get(path as string);
      if (typeof text !== "string") throw "read failed";
      return text;
    },
    write_file: ({ path, content }) => void disk.set(path as string, content as string),
    create_dir: ({ parentPath, name }) => {
      guard("create_dir");
      const p = freeName(disk, parentPath as string, name as string);
      disk.set(p, null);
      return p;
    },
    create_file: ({ dirPath, name }) => {
      guard("create_file");
      const p = freeName(disk, dirPath as string, name as string);
      disk.set(p, "");
      return p;
    },
    rename_node: ({ path, newName }) => {
      guard("rename_node");
      const target = `${parentOf(path as string)}/${newName}`;
      if (disk.has(target)) throw "name already taken";
      relocate(disk, path as string, target);
      return target;
    },
    move_node: ({ src, dstDir }) => {
      guard("move_node");
      const s = src as string;
      const target = `${dstDir}/${s.slice(s.lastIndexOf("/") + 1)}`;
      if (disk.has(target)) throw "a file with that name already exists in the destination";
      relocate(disk, s, target);
      return target;
    },
    delete_node: ({ path }) => {
      guard("delete_node");
      for (const p of [...disk.keys()]) if (p === path || p.startsWith(`${path}/`)) disk.delete(p);
      return null;
    },
    list_vaults: () => [],
  });
  return { host, disk, failures };
}

// Build step: records which npm packages end up in the page bundle, with their licence texts, for
// the third-party licence list (scripts/third-party-licenses.mjs joins it with the host's).
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import type { Plugin } from "vite";

export interface PagePackage {
  name: string;
  version: string;
  license: string;
  text: string;
}

/** The package folder a bundled module comes from ("…/node_modules/@scope/name/…"), or null. */
export function packageRootOf(moduleId: string): string | null {
  const path = moduleId.replace(/^\0/, "").split("?")[0];
  const at = path.lastIndexOf("/node_modules/");
  if (at < 0) return null;
  const parts = path.slice(at + "/node_modules/".length).split("/");
  const depth = parts[0].startsWith("@") ? 2 : 1;
  if (parts.length <= depth) return null;
  return path.slice(0, at + "/node_modules/".length) + parts.slice(0, depth).join("/");
}

function licenseText(root: string): string {
  const files = readdirSync(root).filter((f) => /^(licen[cs]e|copying|notice)(\.|-|$)/i.test(f)).sort();
  return files.map((f) => readFileSync(join(root, f), "utf8")).join("\n\n");
}

function readPackage(root: string): PagePackage {
  const pkg = JSON.parse(readFileSync(join(root, "package.json"), "utf8"));
  const license = typeof pkg.license === "string" ? pkg.license : (pkg.license?.type ?? "UNKNOWN");
  return { name: pkg.name, version: pkg.version, license, text: licenseText(root) };
}

/** Writes `outFile` with every package that has code in the built page, sorted by name. */
export function pagePackages(outFile: string): Plugin {
  return {
    name: "velmar-page-packages",
    apply: "build",
    generateBundle(_options, bundle) {
      const roots = new Set<string>();
      for (const item of Object.values(bundle)) {
        if (item.type !== "chunk") continue;
        for (const [id, info] of Object.entries(item.modules)) {
          const root = info.renderedLength > 0 ? packageRootOf(id) : null;
          if (root && existsSync(join(root, "package.json"))) roots.add(root);
        }
      }
      const packages = [...roots].map(readPackage);
      const unique = new Map(packages.map((p) => [`${p.name}@${p.version}`, p]));
      const list = [...unique.values()].sort((a, b) => a.name.localeCompare(b.name));
      mkdirSync(dirname(outFile), { recursive: true });
      writeFileSync(outFile, `${JSON.stringify(list, null, 2)}\n`);
    },
  };
}

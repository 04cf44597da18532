#!/usr/bin/env node
// Build step: the third-party licence list shown in the About tab and installed next to the program.
//
//   third-party-licenses.mjs <page-packages.json> <font-licenses.json> <program> <out.json>
//
// npm: the packages with code in the page bundle (written by the page build); host: the Debian
// packages of the shared libraries the program links directly (its ELF NEEDED entries) and of the
// headers compiled into it; fonts: the faces served with the page. Every entry has name, version,
// license and text.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";

const [pageFile, fontFile, program, outFile] = process.argv.slice(2);
if (!outFile) {
  console.error("usage: third-party-licenses.mjs <page-packages.json> <font-licenses.json> <program> <out.json>");
  process.exit(2);
}

// Header-only libraries: compiled into the program, so they appear in no NEEDED entry.
const COMPILED_IN = ["nlohmann-json3-dev"];

const run = (cmd, args) => execFileSync(cmd, args, { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });

function neededLibraries(path) {
  return [...run("readelf", ["-d", path]).matchAll(/\(NEEDED\)\s+Shared library: \[([^\]]+)\]/g)].map((m) => m[1]);
}

function libraryPaths() {
  const paths = new Map();
  for (const line of run("ldconfig", ["-p"]).split("\n")) {
    // "libc.so.6 (libc6,x86-64) => /lib/x86_64-linux-gnu/libc.so.6": the first of each name wins.
    const m = /^\s*(\S+) \([^)]*\) => (\S+)$/.exec(line);
    if (m && !paths.has(m[1])) paths.set(m[1], m[2]);
  }
  return paths;
}

/** The package owning a library; with /lib merged into /usr/lib, dpkg may know either spelling. */
function packageOwning(path) {
  const spellings = [path, path.startsWith("/usr/") ? path.slice(4) : `/usr${path}`];
  for (const candidate of spellings) {
    try {
      return run("dpkg", ["-S", candidate]).split(":")[0].trim();
    } catch {
      // not under this spelling
    }
  }
  return null;
}

// For copyright files that are not machine-readable: the licence their text names, first match wins.
const NAMED_LICENSES = [
  [/GCC RUNTIME LIBRARY EXCEPTION/i, "GPL-3+ with GCC runtime library exception"],
  [/GNU\s+(Lesser|Library)\s+General\s+Public/i, "LGPL"],
  [/GNU\s+General\s+Public/i, "GPL"],
  [/Permission is hereby granted, free of charge/i, "Expat"],
  [/Permission to use, copy, modify, distribute, and sell/i, "HPND"],
];

/** The licence of a Debian copyright file: the "License:" of its "Files: *" part, else named in it. */
function licenseOf(copyright) {
  const filesAll = /^Files:\s*\*\s*$[\s\S]*?^License:\s*(.+)$/m.exec(copyright);
  if (filesAll) return filesAll[1].trim();
  const any = /^License:\s*(.+)$/m.exec(copyright);
  if (any) return any[1].trim();
  return NAMED_LICENSES.find(([pattern]) => pattern.test(copyright))?.[1] ?? "see text";
}

function debianEntry(pkg) {
  const version = run("dpkg-query", ["-W", "-f=${Version}", pkg]).trim();
  const text = readFileSync(`/usr/share/doc/${pkg}/copyright`, "utf8");
  return { name: pkg, version, license: licenseOf(text), text };
}

function hostPackages() {
  const paths = libraryPaths();
  const packages = new Set(COMPILED_IN);
  for (const soname of neededLibraries(program)) {
    const path = paths.get(soname);
    const pkg = path ? packageOwning(path) : null;
    if (!pkg) throw new Error(`no Debian package found for ${soname}`);
    packages.add(pkg);
  }
  return [...packages].sort().map(debianEntry);
}

const pick = ({ name, version, license, text }) => ({ name, version, license, text });

const list = {
  generatedAt: new Date().toISOString().replace(/\.\d+Z$/, "Z"),
  npm: JSON.parse(readFileSync(pageFile, "utf8")).map(pick),
  host: hostPackages(),
  fonts: JSON.parse(readFileSync(fontFile, "utf8")).map(pick),
};
writeFileSync(outFile, `${JSON.stringify(list, null, 1)}\n`);

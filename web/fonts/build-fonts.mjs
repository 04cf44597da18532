#!/usr/bin/env node
// Build step: lays out the faces of faces.json as served files next to the program.
//
//   node web/fonts/build-fonts.mjs <out dir>
//
// Writes <out>/fonts/<files>.<n>.woff2 (one file per Unicode range, as the packages ship them or
// split here with subset_face.py from a font in a Debian package, which is downloaded and unpacked
// under <out>/font-sources rather than installed: an installed CJK font would change the fallback
// faces of every program on the machine), <out>/fonts/<id>.css (the @font-face rules of
// one face, attached by the page only when a setting uses the family) and <out>/font-licenses.json
// (each face with its source package, version and licence text, for the third-party licence list).
// WOFF2 is compressed already: the files are copied as they are. Work already done is kept.
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const webDir = resolve(here, "..");
const require = createRequire(join(webDir, "package.json"));
const manifest = JSON.parse(readFileSync(join(here, "faces.json"), "utf8"));

const outDir = process.argv[2];
if (!outDir) {
  console.error("usage: build-fonts.mjs <out dir>");
  process.exit(2);
}
const fontsDir = join(resolve(outDir), "fonts");
mkdirSync(fontsDir, { recursive: true });

function packageDir(name) {
  return dirname(require.resolve(`${name}/package.json`));
}

function packageJson(name) {
  return JSON.parse(readFileSync(join(packageDir(name), "package.json"), "utf8"));
}

/** The @font-face rules of a stylesheet: the first WOFF2 source of each and its unicode-range. */
function parseFontFaces(css) {
  const rules = [];
  for (const [, body] of css.matchAll(/@font-face\s*{([^}]*)}/g)) {
    const src = /url\(\s*['"]?([^'")]+\.woff2)['"]?\s*\)/.exec(body);
    const range = /unicode-range\s*:\s*([^;]+)/.exec(body);
    if (src) rules.push({ url: src[1], range: range ? range[1].trim().replace(/\s+/g, "") : null });
  }
  return rules;
}

function copyIfChanged(from, to) {
  if (existsSync(to) && statSync(to).size === statSync(from).size) return;
  copyFileSync(from, to);
}

function npmChunks(face) {
  const dir = packageDir(face.source.npm);
  const cssPath = join(dir, face.source.css);
  const rules = parseFontFaces(readFileSync(cssPath, "utf8"));
  if (rules.length === 0) throw new Error(`${cssPath}: no WOFF2 @font-face rules`);
  return rules.map((rule, i) => {
    const file = `${face.files}.${i}.woff2`;
    copyIfChanged(resolve(dirname(cssPath), rule.url), join(fontsDir, file));
    return { file, range: rule.range };
  });
}

/** The unicode-range texts of the plan stylesheet, in its order (most used characters first). */
function subsetPlan() {
  const plan = manifest.subsetPlan;
  const css = readFileSync(join(packageDir(plan.npm), plan.css), "utf8");
  return parseFontFaces(css)
    .map((r) => r.range)
    .filter(Boolean);
}

const sourcesDir = join(resolve(outDir), "font-sources");

/** The Debian package unpacked (downloaded once per build folder): its folder and version. */
function debianPackage(name) {
  const dir = join(sourcesDir, name);
  const debDir = join(sourcesDir, "debs");
  mkdirSync(debDir, { recursive: true });
  let deb = readdirSync(debDir).find((f) => f.startsWith(`${name}_`) && f.endsWith(".deb"));
  if (!deb) {
    try {
      execFileSync("apt-get", ["download", name], { cwd: debDir, stdio: ["ignore", "ignore", "inherit"] });
    } catch {
      throw new Error(`could not download the Debian package ${name} (run apt-get update first)`);
    }
    deb = readdirSync(debDir).find((f) => f.startsWith(`${name}_`) && f.endsWith(".deb"));
    if (!deb) throw new Error(`apt-get download ${name} left no package file`);
  }
  const debPath = join(debDir, deb);
  if (!existsSync(join(dir, "usr"))) {
    mkdirSync(dir, { recursive: true });
    execFileSync("dpkg-deb", ["-x", debPath, dir]);
  }
  const version = execFileSync("dpkg-deb", ["-f", debPath, "Version"], { encoding: "utf8" }).trim();
  return { dir, version };
}

function debianChunks(face) {
  const { index } = face.source;
  const { dir, version } = debianPackage(face.source.debian);
  const file = join(dir, face.source.file);
  if (!existsSync(file)) throw new Error(`${file} is missing from the Debian package ${face.source.debian}`);
  const record = join(fontsDir, `${face.files}.chunks.json`);
  const sourceStamp = `${face.source.debian} ${version} ${face.source.file} ${index}`;
  if (existsSync(record)) {
    const done = JSON.parse(readFileSync(record, "utf8"));
    if (done.source === sourceStamp && done.chunks.every((c) => existsSync(join(fontsDir, c.file)))) return done.chunks;
  }
  const plan = join(fontsDir, `${face.files}.plan.json`);
  writeFileSync(plan, JSON.stringify(subsetPlan()));
  console.log(`fonts: splitting ${face.family} from ${face.source.debian} (once per build folder)`);
  const out = execFileSync("/usr/bin/python3", [join(here, "subset_face.py"), file, String(index), plan, fontsDir, face.files], {
    encoding: "utf8",
    maxBuffer: 64 * 1024 * 1024,
    stdio: ["ignore", "pipe", "inherit"],
  });
  const chunks = JSON.parse(out);
  writeFileSync(record, JSON.stringify({ source: sourceStamp, chunks }));
  return chunks;
}

function stylesheet(face, chunks) {
  return chunks
    .map(
      (c) =>
        `@font-face{font-family:"${face.family}";font-style:normal;font-weight:${face.weight};font-display:swap;` +
        `src:url("${c.file}") format("woff2")${c.range ? `;unicode-range:${c.range}` : ""}}`,
    )
    .join("\n");
}

/** The SIL Open Font License text as the plan package carries it (after its copyright header). */
function oflText() {
  const text = readFileSync(join(packageDir(manifest.subsetPlan.npm), "LICENSE"), "utf8");
  return text.slice(text.indexOf("-----"));
}

function npmLicense(face) {
  const dir = packageDir(face.source.npm);
  const pkg = packageJson(face.source.npm);
  const parts = [];
  if (face.licenseFile) {
    parts.push(readFileSync(join(dir, face.licenseFile), "utf8"));
  } else {
    // The package's own licence covers its packaging only; the font's notice is in its name table.
    const css = readFileSync(join(dir, face.source.css), "utf8");
    const notice = /CopyrightNotice\s+(.+)/.exec(css);
    if (notice) parts.push(notice[1].trim());
    parts.push(oflText());
  }
  if (pkg.license && pkg.license !== face.license) {
    parts.push(`Web font packaging (${pkg.name} ${pkg.version}, ${pkg.license}):\n\n${readFileSync(join(dir, "LICENSE"), "utf8")}`);
  }
  return { source: `npm ${pkg.name}`, version: pkg.version, text: parts.join("\n\n") };
}

function debianLicense(face) {
  const name = face.source.debian;
  const { dir, version } = debianPackage(name);
  const copyright = readFileSync(join(dir, `usr/share/doc/${name}/copyright`), "utf8");
  const note =
    `Face ${face.source.index} of /${face.source.file}, converted to WOFF2 and split by Unicode range at build time; ` +
    `the unchanged font is in the Debian package ${name} ${version}.`;
  return { source: `Debian ${name}`, version, text: `${note}\n\n${copyright}` };
}

const licenses = [];
for (const face of manifest.faces) {
  const chunks = face.source.npm ? npmChunks(face) : debianChunks(face);
  writeFileSync(join(fontsDir, `${face.id}.css`), `${stylesheet(face, chunks)}\n`);
  const license = face.source.npm ? npmLicense(face) : debianLicense(face);
  licenses.push({ name: face.family, version: license.version, license: face.license, source: license.source, text: license.text });
}
writeFileSync(join(resolve(outDir), "font-licenses.json"), `${JSON.stringify(licenses, null, 2)}\n`);

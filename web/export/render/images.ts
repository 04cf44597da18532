// Vault images go into the exported file as data URLs, so the file shows them anywhere. Only image
// files inside the vault are read: a source that climbs out of it (../../.ssh/id_rsa) or names a
// file elsewhere stays a reference and is never read into a file the writer may pass on.
import { platform } from "../../app/platform";
import { normalizePath } from "../../app/paths";

const IMAGE_TYPES: Record<string, string> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  gif: "image/gif",
  bmp: "image/bmp",
  webp: "image/webp",
  svg: "image/svg+xml",
};

/** Sources that are not vault files: in-page anchors, web addresses, data already inline. */
function isLeftAlone(src: string): boolean {
  return src === "" || src.startsWith("#") || /^https?:/i.test(src) || src.startsWith("data:");
}

function decodeSource(src: string): string | null {
  try {
    return decodeURI(src.split(/[?#]/)[0]);
  } catch {
    return null;
  }
}

/**
 * The absolute path of an image source when it names an image file inside the vault, else null.
 * Relative sources resolve against the vault root.
 */
export function vaultImagePath(vaultRoot: string, src: string): string | null {
  if (!vaultRoot || isLeftAlone(src)) return null;
  const decoded = decodeSource(src);
  if (decoded === null || decoded.includes("\0")) return null;
  const path = decoded.replace(/\\/g, "/");
  const drive = /^[A-Za-z]:\//.test(path);
  // Any other scheme (file:, the page's own asset scheme, …) is not ours to read.
  if (!drive && /^[A-Za-z][A-Za-z0-9+.-]*:/.test(path)) return null;
  const root = normalizePath(vaultRoot);
  const segments: string[] = [];
  for (const segment of (drive || path.startsWith("/") ? path : `${root}/${path}`).split("/")) {
    if (segment === "" || segment === ".") continue;
    if (segment !== "..") segments.push(segment);
    else if (!segments.pop()) return null;
  }
  const resolved = (drive ? "" : "/") + segments.join("/");
  if (!resolved.startsWith(`${root}/`)) return null;
  const name = segments[segments.length - 1];
  const dot = name.lastIndexOf(".");
  return dot > 0 && IMAGE_TYPES[name.slice(dot + 1).toLowerCase()] ? resolved : null;
}

function base64(bytes: Uint8Array): string {
  let binary = "";
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + chunk) as unknown as number[]);
  }
  return btoa(binary);
}

export function dataUrl(path: string, bytes: Uint8Array): string {
  const type = IMAGE_TYPES[path.slice(path.lastIndexOf(".") + 1).toLowerCase()] ?? "image/png";
  return `data:${type};base64,${base64(bytes)}`;
}

/**
 * Replaces the source of every vault image under `root` by a data URL. An image that cannot be
 * read keeps its reference. Each file is read once, however often it appears.
 */
export async function inlineImages(root: ParentNode, vaultRoot: string): Promise<void> {
  const reads = new Map<string, Promise<string | null>>();
  const jobs: Promise<void>[] = [];
  for (const img of Array.from(root.querySelectorAll("img"))) {
    const path = vaultImagePath(vaultRoot, img.getAttribute("src") ?? "");
    if (!path) continue;
    let read = reads.get(path);
    if (!read) {
      read = platform.fs.readBinaryFile(path).then(
        (bytes) => dataUrl(path, bytes),
        () => null,
      );
      reads.set(path, read);
    }
    jobs.push(read.then((url) => void (url && img.setAttribute("src", url))));
  }
  await Promise.all(jobs);
}

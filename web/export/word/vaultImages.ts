// Reads the document's vault images for the Word builder, which runs where the host cannot be reached.
// The same confinement as the HTML exports: only image files inside the vault are read.
import { platform } from "../../app/platform";
import { vaultImagePath } from "../render/images";
import { attr, collect, type PmJson } from "./pmJson";

/** Each local image source with its bytes, or null when it is not a vault image or cannot be read. */
export async function readVaultImages(doc: PmJson, vaultRoot: string): Promise<Map<string, Uint8Array | null>> {
  const sources = new Set(collect(doc, (n) => n.type === "image").map((n) => String(attr(n, "src") ?? "")));
  const local = [...sources].filter((src) => !/^https?:/i.test(src));
  const read = async (src: string) => {
    const path = vaultImagePath(vaultRoot, src);
    return path ? platform.fs.readBinaryFile(path).catch(() => null) : null;
  };
  return new Map(await Promise.all(local.map(async (src) => [src, await read(src)] as const)));
}

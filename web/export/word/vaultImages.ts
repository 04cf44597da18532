// Reads the document's vault images for the Word builder, which runs where the host cannot be reached.
// The same confinement as the HTML exports: only image files inside the vault are read.
import { platform } from "../../app/platform";
import { vaultImagePath } from "../render/images";

/** Each local image source with its bytes, or null when it is not a vault image or cannot be read. */
export async function readVaultImages(sources: Iterable<string>, vaultRoot: string): Promise<Map<string, Uint8Array | null>> {
  const local = [...new Set(sources)].filter((src) => !/^https?:/i.test(src));
  const read = async (src: string) => {
    const path = vaultImagePath(vaultRoot, src);
    return path ? platform.fs.readBinaryFile(path).catch(() => null) : null;
  };
  return new Map(await Promise.all(local.map(async (src) => [src, await read(src)] as const)));
}

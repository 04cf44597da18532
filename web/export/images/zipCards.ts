// Several cards go out as one ZIP archive: 01.png, 02.png, … in order.
import JSZip from "jszip";

export function cardEntryName(index: number): string {
  return `${String(index + 1).padStart(2, "0")}.png`;
}

export async function zipCards(images: Blob[]): Promise<Uint8Array> {
  const zip = new JSZip();
  images.forEach((image, i) => zip.file(cardEntryName(i), image));
  // PNG is compressed already: storing keeps the archive as small and far quicker to build.
  return zip.generateAsync({ type: "uint8array", compression: "STORE" });
}

// An image's natural size read from its file header, without decoding the picture (the builder runs
// in a worker, and the header is all Word needs).

export interface Size {
  width: number;
  height: number;
}

const be16 = (b: Uint8Array, i: number) => (b[i] << 8) | b[i + 1];
const be32 = (b: Uint8Array, i: number) => ((b[i] << 24) | (b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3]) >>> 0;
const le16 = (b: Uint8Array, i: number) => b[i] | (b[i + 1] << 8);
const le32 = (b: Uint8Array, i: number) => b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (b[i + 3] << 24);
const starts = (b: Uint8Array, text: string) => [...text].every((c, i) => b[i] === c.charCodeAt(0));

function jpegSize(b: Uint8Array): Size | null {
  let i = 2;
  while (i + 9 < b.length) {
    if (b[i] !== 0xff) return null;
    const marker = b[i + 1];
    // Start-of-frame markers carry the size; C4, C8 and CC share the range but are not frames.
    if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
      return { height: be16(b, i + 5), width: be16(b, i + 7) };
    }
    i += 2 + be16(b, i + 2);
  }
  return null;
}

function headerSize(b: Uint8Array): Size | null {
  if (b.length >= 24 && starts(b, "\x89PNG")) return { width: be32(b, 16), height: be32(b, 20) };
  if (b.length >= 10 && starts(b, "GIF8")) return { width: le16(b, 6), height: le16(b, 8) };
  if (b.length >= 26 && starts(b, "BM")) return { width: Math.abs(le32(b, 18)), height: Math.abs(le32(b, 22)) };
  if (b.length >= 4 && b[0] === 0xff && b[1] === 0xd8) return jpegSize(b);
  return null;
}

export const MAX_IMAGE_WIDTH = 400;
const UNKNOWN: Size = { width: 400, height: 300 };

/** The size the image takes in the document: natural, but at most 400 px wide, proportions kept. */
export function placedSize(bytes: Uint8Array): Size {
  const natural = headerSize(bytes);
  if (!natural || natural.width <= 0 || natural.height <= 0) return UNKNOWN;
  const width = Math.min(natural.width, MAX_IMAGE_WIDTH);
  return { width, height: Math.max(1, Math.round((natural.height * width) / natural.width)) };
}

export type WordImageType = "jpg" | "gif" | "bmp" | "png";

export function imageType(src: string): WordImageType {
  const ext = src.split(/[?#]/)[0].split(".").pop()?.toLowerCase();
  if (ext === "jpg" || ext === "jpeg") return "jpg";
  return ext === "gif" || ext === "bmp" ? ext : "png";
}

// Drawing an exported page onto a canvas with html2canvas and encoding it as PNG.
import html2canvas from "html2canvas";
import { encodePng } from "./encodePng";
import { openPageFrame } from "./frame";

export const TOO_LONG = "内容过长，无法生成图片，请减少内容或分多次导出";

/** Images are drawn at twice their CSS size. */
export const IMAGE_SCALE = 2;

// The web view refuses canvases beyond this area: past it nothing can be drawn or encoded.
const MAX_CANVAS_AREA = 268_435_456;

export interface PageDrawing {
  html: string;
  width: number;
  height: number | "auto";
  background: string;
  scale?: number;
}

/** The page drawn as a PNG. The frame is removed whatever happens. */
export async function drawPage({ html, width, height, background, scale = IMAGE_SCALE }: PageDrawing): Promise<Blob> {
  const frame = await openPageFrame(html, width, height);
  try {
    const h = height === "auto" ? frame.contentHeight() : height;
    frame.setHeight(h);
    const [w, hh] = [Math.floor(width * scale), Math.floor(h * scale)];
    if (w * hh > MAX_CANVAS_AREA) throw new Error(TOO_LONG);
    // A canvas of the frame's own document draws text with the fonts the frame loaded.
    const canvas = frame.doc.createElement("canvas");
    canvas.width = w;
    canvas.height = hh;
    if (!canvas.getContext("2d")) throw new Error(TOO_LONG);
    await html2canvas(frame.doc.body, {
      canvas,
      scale,
      backgroundColor: background,
      useCORS: true,
      logging: false,
      width,
      height: h,
      windowWidth: width,
      windowHeight: h,
    });
    try {
      return await encodePng(canvas);
    } catch (err) {
      console.error("encoding the drawn page failed", err);
      throw new Error(TOO_LONG);
    }
  } finally {
    frame.remove();
  }
}

export async function blobBytes(blob: Blob): Promise<Uint8Array> {
  return new Uint8Array(await blob.arrayBuffer());
}

export function blobDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob);
  });
}

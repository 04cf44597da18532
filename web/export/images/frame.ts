// An off-screen frame holding one exported page, laid out by the web view with its fonts loaded.

export interface PageFrame {
  doc: Document;
  /** The page's height as laid out (its scroll height). */
  contentHeight(): number;
  setHeight(height: number): void;
  remove(): void;
}

/**
 * Writes the page into a frame 9999 px left of the window and waits for the fonts its text uses.
 * Layout is forced first: a face split by Unicode range is fetched only once text asks for it.
 */
export async function openPageFrame(html: string, width: number, height: number | "auto"): Promise<PageFrame> {
  const frame = document.createElement("iframe");
  frame.setAttribute("aria-hidden", "true");
  frame.tabIndex = -1;
  Object.assign(frame.style, {
    position: "fixed",
    left: "-9999px",
    top: "0",
    width: `${width}px`,
    height: `${height === "auto" ? 1 : height}px`,
    border: "none",
    overflow: "hidden",
  });
  document.body.appendChild(frame);
  const doc = frame.contentDocument!;
  try {
    doc.open();
    doc.write(html);
    doc.close();
    void doc.documentElement.scrollHeight;
    await doc.fonts.ready;
    await Promise.all(Array.from(doc.images, (img) => img.decode().catch(() => undefined)));
  } catch (err) {
    frame.remove();
    throw err;
  }
  return {
    doc,
    contentHeight: () => Math.ceil(doc.documentElement.scrollHeight),
    setHeight: (h) => void (frame.style.height = `${h}px`),
    remove: () => frame.remove(),
  };
}

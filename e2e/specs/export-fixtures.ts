// What the export end-to-end tests share: a vault with a document of two chapters, a formula, a
// footnote and a vault image, opened at boot.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { App, AppDirs } from "../lib/app.ts";
import { sessionOn } from "../lib/page.ts";

export const CHAPTERS = [
  "# 第一章 春\n\n清晨的雾气还没有散去，$E=mc^2$ 写在黑板上[^1]。",
  "$$\n\\int_0^1 x^2\\,dx = \\frac{1}{3}\n$$",
  "![](pics/red.png)",
  "## 一节\n\n田野里的人们开始劳作。",
  "# 第二章 夏\n\n午后的蝉鸣。",
  '<fn-def data-id="1">\n质能关系。\n</fn-def>',
].join("\n\n");

// A 2 x 2 red PNG.
const RED_PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==",
  "base64",
);

/** The vault registered with `稿子.md` as its last session, and the image the document shows. */
export function withSession(dirs: AppDirs) {
  sessionOn("稿子.md")(dirs);
  mkdirSync(join(dirs.vault, "pics"), { recursive: true });
  writeFileSync(join(dirs.vault, "pics/red.png"), RED_PNG);
}

export async function waitForDocument(app: App): Promise<void> {
  await app.browser.waitUntil(
    async () => (await app.browser.execute(() => document.querySelector(".editor-panel .ProseMirror")?.textContent ?? "")).includes("清晨"),
    { timeout: 20000, timeoutMsg: "the last session's document was not shown" },
  );
}

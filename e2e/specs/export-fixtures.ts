// What the export end-to-end tests share: a vault with a document of two chapters, a formula, a
// footnote and a vault image, opened at boot; where screenshots go.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { repoRoot, type App, type AppDirs } from "../lib/app.ts";

export const SHOTS = join(repoRoot, "e2e/logs/screenshots");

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

/** A registered vault whose last session is `稿子.md`, so the page opens it at boot. */
export function withSession(dirs: AppDirs) {
  const data = join(dirs.dataHome, "Velmar");
  mkdirSync(data, { recursive: true });
  mkdirSync(join(dirs.vault, "pics"), { recursive: true });
  writeFileSync(join(dirs.vault, "pics/red.png"), RED_PNG);
  writeFileSync(
    join(data, "vaults.json"),
    JSON.stringify({
      vaults: [{ name: "书架", path: dirs.vault, lastOpenedAt: 1, lastFile: null }],
      last_session: { vaultPath: dirs.vault, filePath: join(dirs.vault, "稿子.md") },
    }),
  );
}

export async function waitForDocument(app: App): Promise<void> {
  await app.browser.waitUntil(
    async () => (await app.browser.execute(() => document.querySelector(".editor-panel .ProseMirror")?.textContent ?? "")).includes("清晨"),
    { timeout: 20000, timeoutMsg: "the last session's document was not shown" },
  );
}

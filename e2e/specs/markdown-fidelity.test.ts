// A save in the real application changes only the lines of what the writer changed: a file from a
// Windows editor (byte order mark, CRLF, setext headings, "-" bullets, reference links, lines
// wrapped by hand) keeps every other byte when one character is typed into one paragraph.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { App, launchApp, withSession } from "../lib/app.ts";
import { screenshot } from "../lib/page.ts";

const lines = [
  "\uFEFF青帆写作手册",
  "============",
  "",
  "第一段说明青帆如何保存文件，",
  "这一行是手动换行的第二行。",
  "",
  "准备工作",
  "--------",
  "",
  "- 安装[青帆][home]",
  "- 新建一篇文章",
  "",
  "第二段写到这里，",
  "然后换行接着写。",
  "",
  "更多内容见[帮助文档]。",
  "",
  "[home]: https://example.com/velmar",
  "[帮助文档]: https://example.com/help",
  "",
];
const original = lines.join("\r\n");

describe("saving a file from another editor", () => {
  let app: App;
  const onDisk = () => readFileSync(join(app.dirs.vault, "a.md"), "utf8");
  before(async () => {
    app = await launchApp({ vault: { "a.md": original }, prepare: withSession });
    await app.browser.waitUntil(
      async () => app.browser.execute(() => document.querySelector(".editor-panel .ProseMirror")?.textContent?.includes("第二段") ?? false),
      { timeout: 10000, timeoutMsg: "the document was not opened" },
    );
  });
  after(() => app?.close());

  it("changes only the lines of the paragraph typed into", async () => {
    const paragraph = await app.browser.$("//div[contains(@class,'ProseMirror')]//p[contains(., '第二段')]");
    await paragraph.click();
    await app.browser.keys(["End", "字"]);
    await app.browser.waitUntil(async () => onDisk() !== original, { timeout: 10000, timeoutMsg: "the edit was never saved" });
    await screenshot(app, "markdown-fidelity");
    const expected = original.replace("第二段写到这里，\r\n然后换行接着写。", "第二段写到这里， 然后换行接着写。字");
    assert.equal(onDisk(), expected);
  });
});

// The native open-folder and save-file dialogs, answered the way a user does: keys typed into the
// GTK dialog that the page's request opened.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { App, launchApp } from "../lib/app.ts";
import { windowByTitle, xdotool } from "../lib/x11.ts";

// Waits for the dialog with this title, focuses it and types the keys ("key:..." presses a key
// combination, anything else is typed as text).
async function answerDialog(title: string, keys: string[]): Promise<void> {
  const id = await windowByTitle(title);
  await xdotool("windowactivate", "--sync", id);
  for (const k of keys) {
    if (k.startsWith("key:")) await xdotool("key", "--clearmodifiers", k.slice(4));
    else await xdotool("type", "--delay", "20", k);
  }
}

describe("native dialogs", () => {
  let app: App;
  before(async () => {
    app = await launchApp({ vault: { "draft.md": "# D\n", "notes/a.md": "# A\n" } });
  });
  after(async () => app?.close());

  const cases: Array<{ name: string; cmd: string; args: (vault: string) => object; keys: string[]; expect: (vault: string) => unknown }> = [
    {
      name: "save: the typed name in the starting folder",
      cmd: "shell:dialog_save",
      args: (vault) => ({ title: "另存为测试", defaultPath: join(vault, "draft.md"), filters: [{ name: "Markdown", extensions: ["md"] }] }),
      keys: ["key:ctrl+a", "chosen.md", "key:Return"],
      expect: (vault) => join(vault, "chosen.md"),
    },
    {
      name: "open folder: the folder typed into the location field",
      cmd: "shell:dialog_open",
      args: (vault) => ({ title: "打开文件夹测试", directory: true, defaultPath: vault }),
      keys: ["key:ctrl+l", "key:ctrl+a", "__VAULT__/notes/", "key:Return"],
      expect: (vault) => join(vault, "notes"),
    },
    {
      name: "save cancelled: null",
      cmd: "shell:dialog_save",
      args: (vault) => ({ title: "取消保存测试", defaultPath: join(vault, "draft.md") }),
      keys: ["key:Escape"],
      expect: () => null,
    },
    {
      name: "open cancelled: null",
      cmd: "shell:dialog_open",
      args: (vault) => ({ title: "取消打开测试", directory: true, defaultPath: vault }),
      keys: ["key:Escape"],
      expect: () => null,
    },
  ];

  for (const c of cases) {
    it(c.name, async () => {
      const vault = app.dirs.vault;
      const title = (c.args(vault) as { title: string }).title;
      const answer = app.invoke(c.cmd, c.args(vault));
      await answerDialog(title, c.keys.map((k) => k.replace("__VAULT__", vault)));
      assert.deepEqual(await answer, { ok: c.expect(vault) });
    });
  }
});

// @vitest-environment happy-dom
// The editor panel's side of editing: the typing setting in open editors, saving on Ctrl+S,
// pictures stored in the vault and links opened through the host, with failures shown.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Slice } from "prosemirror-model";
import { TextSelection } from "prosemirror-state";
import { undo } from "prosemirror-history";
import { serializeMarkdown } from "../../editor";
import { getEditorViewByIdx } from "../../app/editorRegistry";
import { PanelController } from "../../app/panelController";
import { useDisplayStore } from "../../app/stores/displayStore";
import { usePanelStore, type PanelRecord } from "../../app/stores/panelStore";
import { useToastStore } from "../../app/stores/toastStore";
import { useVaultStore } from "../../app/stores/vaultStore";
import { typeText } from "../editor/keys";
import { installFakeHost, settle } from "./fakeHost";

const initialPanels = usePanelStore.getState();
const controllers: PanelController[] = [];

async function openIn(slot: 0 | 1, path: string, scrollBox: HTMLElement | null = null): Promise<void> {
  const place = document.createElement("div");
  document.body.append(place);
  const controller = new PanelController(slot, place, () => scrollBox, () => {});
  controllers.push(controller);
  const record: PanelRecord = { path, title: "a", isDirty: false };
  const panels = [...usePanelStore.getState().panels] as [PanelRecord | null, PanelRecord | null];
  panels[slot] = record;
  usePanelStore.setState({ panels, focusedPanel: slot, activeFile: record });
  controller.setRecord(record);
  await settle();
}

const view = (slot = 0) => getEditorViewByIdx(slot)!;
const text = (slot = 0) => serializeMarkdown(view(slot).state.doc);

function cursorAtEnd(slot = 0) {
  const v = view(slot);
  v.dispatch(v.state.tr.setSelection(TextSelection.atEnd(v.state.doc)));
}

beforeEach(() => {
  usePanelStore.setState(initialPanels, true);
  useVaultStore.getState().openVault({ name: "书", path: "/v", lastOpenedAt: 0 });
  useDisplayStore.setState({ markdownInput: false });
  useToastStore.getState().hide();
});
afterEach(() => {
  for (const c of controllers.splice(0)) c.dispose();
  vi.restoreAllMocks();
});

describe("the markdownInput setting in open editors", () => {
  it("switching it on takes effect in both panels, keeping text, cursor and undo", async () => {
    installFakeHost({ read_file: (args) => (args.path === "/v/a.md" ? "甲" : "乙") });
    await openIn(0, "/v/a.md");
    await openIn(1, "/v/b.md");
    cursorAtEnd(0);
    typeText(view(0), "# ");
    expect(view(0).state.doc.textContent).toBe("甲# ");
    const before = view(0).state;

    useDisplayStore.getState().setMarkdownInput(true);
    const after = view(0).state;
    expect(after.doc).toBe(before.doc);
    expect(after.selection.eq(before.selection)).toBe(true);
    undo(after, view(0).dispatch);
    expect(text(0)).toBe("甲");

    view(1).dispatch(view(1).state.tr.setSelection(TextSelection.create(view(1).state.doc, 1)));
    typeText(view(1), "## ");
    expect(text(1)).toBe("## 乙");

    useDisplayStore.getState().setMarkdownInput(false);
    view(1).dispatch(view(1).state.tr.insertText("", 1, view(1).state.doc.content.size - 1));
    typeText(view(1), "**粗**");
    expect(text(1)).toBe("## \\*\\*粗\\*\\*");
  });

  it("switching it keeps the drawn editor and where it was scrolled to", async () => {
    installFakeHost({ read_file: () => "甲\n\n乙" });
    const box = document.createElement("div");
    document.body.append(box);
    await openIn(0, "/v/a.md", box);
    const dom = view(0).dom;
    box.scrollTop = 240;
    useDisplayStore.getState().setMarkdownInput(true);
    expect(view(0).dom).toBe(dom);
    expect(box.scrollTop).toBe(240);
  });

  it("a document opened later follows the setting", async () => {
    useDisplayStore.setState({ markdownInput: true });
    installFakeHost({ read_file: () => "" });
    await openIn(0, "/v/a.md");
    typeText(view(), "> 引");
    expect(text()).toBe("> 引");
  });
});

describe("Ctrl+S", () => {
  it.each([
    { name: "saves a clean document at once", fail: false, toast: null },
    { name: "says so when the write fails", fail: true, toast: "保存「a.md」失败：write failed" },
  ])("$name", async ({ fail, toast }) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const host = installFakeHost({
      read_file: () => "正文",
      write_file: () => {
        if (fail) throw "write failed";
      },
    });
    await openIn(0, "/v/a.md");
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "s", ctrlKey: true }));
    await settle();
    expect(host.callsOf("write_file")).toEqual([{ vaultRoot: "/v", path: "/v/a.md", content: "正文" }]);
    expect(useToastStore.getState().message).toBe(toast);
  });
});

describe("pictures and links", () => {
  function pasteFile(file: File) {
    const v = view();
    const event = { clipboardData: { files: [file], getData: () => "" } } as unknown as ClipboardEvent;
    v.someProp("handlePaste", (f) => f(v, event, Slice.empty));
  }
  const png = new File([new Uint8Array([1, 2])], "图.png", { type: "image/png" });

  it("a pasted picture is stored in the document's vault and put where it was pasted", async () => {
    const host = installFakeHost({ read_file: () => "正文", save_image_to_vault: () => ".images/tu-1.png" });
    await openIn(0, "/v/sub/a.md");
    cursorAtEnd();
    pasteFile(png);
    await vi.waitFor(() => expect(text()).toBe("正文![](.images/tu-1.png)"));
    expect(host.callsOf("save_image_to_vault")).toEqual([{ vaultRoot: "/v", filename: "图.png", data: new Uint8Array([1, 2]) }]);
  });

  it.each([
    { name: "a picture that cannot be stored", file: png, toast: "上传图片「图.png」失败：write failed" },
    { name: "a file that is no picture", file: new File(["%PDF"], "a.pdf", { type: "application/pdf" }), toast: "只能插入图片文件" },
  ])("$name changes nothing and says so", async ({ file, toast }) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    installFakeHost({
      read_file: () => "正文",
      save_image_to_vault: () => {
        throw "write failed";
      },
    });
    await openIn(0, "/v/a.md");
    pasteFile(file);
    await vi.waitFor(() => expect(useToastStore.getState()).toMatchObject({ message: toast, variant: "err" }));
    expect(text()).toBe("正文");
  });

  it.each([
    { name: "opens a link's target through the host", error: null, toast: null },
    { name: "says so when the host refuses the target", error: "url scheme not allowed", toast: "打开链接失败：url scheme not allowed" },
  ])("Ctrl-click $name", async ({ error, toast }) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const host = installFakeHost({
      read_file: () => "[第二章](第二章.md)",
      open_url: () => {
        if (error) throw error;
      },
    });
    await openIn(0, "/v/a.md");
    const anchor = view().dom.querySelector("a")!;
    view().someProp("handleClick", (f) => f(view(), 1, { ctrlKey: true, target: anchor } as unknown as MouseEvent));
    await settle();
    expect(host.callsOf("open_url")).toHaveLength(1);
    expect(useToastStore.getState().message).toBe(toast);
  });
});

// @vitest-environment happy-dom
import { afterEach, describe, expect, test, vi } from "vitest";
import { Slice, type Node } from "prosemirror-model";
import { CellSelection } from "prosemirror-tables";
import type { EditorView } from "prosemirror-view";
import { mountEditor, reconfigureEditorState, type ImageUploader } from "../../editor";
import { isImageAddress } from "../../editor/imageUpload";
import { parseFencedBlock } from "../../editor/paste";
import { code, doc, img, p, showCursor, table, td, tr, withCursor } from "./helpers";

let view: EditorView | null = null;
afterEach(() => {
  view?.destroy();
  view = null;
  document.body.innerHTML = "";
});

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

/** An uploader whose saves finish when the test says so. */
function uploader() {
  const saves: { name: string; bytes: Uint8Array; done: ReturnType<typeof deferred<string>> }[] = [];
  const spy = {
    saves,
    failed: vi.fn<ImageUploader["failed"]>(),
    ignored: vi.fn<ImageUploader["ignored"]>(),
    save(name: string, bytes: Uint8Array) {
      const done = deferred<string>();
      saves.push({ name, bytes, done });
      return done.promise;
    },
  };
  return spy;
}

function mount(document: Node, images = uploader()) {
  const place = window.document.createElement("div");
  window.document.body.append(place);
  view = mountEditor(place, withCursor(document, { images }), { resolveImageSrc: (src) => src });
  return { view, images, place };
}

function paste(target: EditorView, data: { files?: File[]; text?: string; html?: string }): boolean {
  const types: Record<string, string> = { "text/plain": data.text ?? "", "text/html": data.html ?? "" };
  const event = { clipboardData: { files: data.files ?? [], getData: (type: string) => types[type] ?? "" } } as unknown as ClipboardEvent;
  return target.someProp("handlePaste", (f) => f(target, event, Slice.empty)) ?? false;
}

const png = (name: string) => new File([new Uint8Array([137, 80, 78, 71])], name, { type: "image/png" });
const pdf = () => new File(["%PDF-1.7"], "a.pdf", { type: "application/pdf" });
const flush = () => new Promise((r) => setTimeout(r, 0));

describe("fenced code pasted into a code block", () => {
  test.each<[string, string, ReturnType<typeof parseFencedBlock>]>([
    ["a fence with a language", "```ts\nconst a = 1;\n```", { language: "ts", code: "const a = 1;" }],
    ["a longer fence holding a shorter one", "````\n```\nx\n```\n````", { language: "", code: "```\nx\n```" }],
    ["surrounding blank lines and Windows line ends", "\n```c++\r\nint a;\r\n```\n", { language: "c++", code: "int a;" }],
    ["an empty block", "```\n```", { language: "", code: "" }],
    ["two blocks", "```\na\n```\n\n```\nb\n```", null],
    ["an unclosed fence", "```js\nlet a", null],
    ["a different closing fence", "````\na\n```", null],
    ["text around the block", "看：\n```\na\n```", null],
  ])("%s", (_name, text, expected) => {
    expect(parseFencedBlock(text)).toEqual(expected);
  });

  test.each<[string, Node, Node]>([
    ["an empty block takes the code and the language", doc(code("", "|")), doc(code("python", "print(1)|"))],
    ["code already there stays; the block gets the language", doc(code("", "a|b")), doc(code("python", "aprint(1)|b"))],
    ["a block's own language stays", doc(code("js", "|")), doc(code("python", "print(1)|"))],
  ])("%s", (_name, before, after) => {
    const { view } = mount(before);
    expect(paste(view, { text: "```python\nprint(1)\n```" })).toBe(true);
    expect(showCursor(view.state).toJSON()).toEqual(after.toJSON());
  });

  test("outside a code block the fence is ordinary text", () => {
    const { view } = mount(doc(p("|")));
    expect(paste(view, { text: "```python\nprint(1)\n```" })).toBe(false);
  });
});

describe("pictures pasted", () => {
  test("two pictures upload one after the other, each shown pulsing until it is in", async () => {
    const { view, images, place } = mount(doc(p("前|后")));
    expect(paste(view, { files: [png("a.png"), png("b.png")], text: "a.png\nb.png" })).toBe(true);
    await flush();
    expect(place.querySelectorAll(".pm-image-uploading")).toHaveLength(2);
    expect(images.saves.map((s) => s.name)).toEqual(["a.png"]);
    expect([...images.saves[0].bytes]).toEqual([137, 80, 78, 71]);
    images.saves[0].done.resolve(".images/a-1.png");
    await flush();
    expect(place.querySelectorAll(".pm-image-uploading")).toHaveLength(1);
    expect(images.saves.map((s) => s.name)).toEqual(["a.png", "b.png"]);
    images.saves[1].done.resolve(".images/b-2.png");
    await flush();
    expect(place.querySelectorAll(".pm-image-uploading")).toHaveLength(0);
    expect(view.state.doc.toJSON()).toEqual(doc(p("前", img({ src: ".images/a-1.png" }), img({ src: ".images/b-2.png" }), "后")).toJSON());
  });

  test("a failed upload leaves no trace and is reported; the next picture still goes in", async () => {
    const { view, images, place } = mount(doc(p("前|后")));
    paste(view, { files: [png("a.png"), png("b.png")] });
    await flush();
    images.saves[0].done.reject("write failed");
    await flush();
    images.saves[1].done.resolve(".images/b.png");
    await flush();
    expect(images.failed).toHaveBeenCalledWith("a.png", "write failed");
    expect(place.querySelectorAll(".pm-image-uploading")).toHaveLength(0);
    expect(view.state.doc.toJSON()).toEqual(doc(p("前", img({ src: ".images/b.png" }), "后")).toJSON());
  });

  test.each<[string, File[], string[], boolean]>([
    ["a PDF inserts nothing, not even its name", [pdf()], [], true],
    ["only the pictures among other files are stored", [pdf(), png("c.png")], ["c.png"], false],
  ])("%s", async (_name, files, saved, ignored) => {
    const { view, images } = mount(doc(p("正文|")));
    expect(paste(view, { files, text: "a.pdf" })).toBe(true);
    await flush();
    expect(images.saves.map((s) => s.name)).toEqual(saved);
    expect(images.ignored).toHaveBeenCalledTimes(ignored ? 1 : 0);
    expect(view.state.doc.toJSON()).toEqual(doc(p("正文")).toJSON());
  });

  test("pictures pasted into selected cells keep the cells' text", async () => {
    const { view, images } = mount(doc(table(tr(td(null, p("甲|")), td(null, p("乙"))))));
    const cells: number[] = [];
    view.state.doc.descendants((node, pos) => void (node.type.name === "table_cell" && cells.push(pos)));
    view.dispatch(view.state.tr.setSelection(CellSelection.create(view.state.doc, cells[0], cells[1])));
    expect(paste(view, { files: [png("a.png")] })).toBe(true);
    await flush();
    images.saves[0].done.resolve(".images/a.png");
    await flush();
    expect(view.state.doc.textContent).toBe("甲乙");
    expect(view.state.doc.firstChild!.firstChild!.firstChild!.toJSON()).toEqual(td(null, p(img({ src: ".images/a.png" })), p("甲")).toJSON());
  });

  test("a picture whose place was deleted meanwhile is not put anywhere else", async () => {
    const { view, images } = mount(doc(p("前|后"), p("另一段")));
    paste(view, { files: [png("a.png")] });
    await flush();
    view.dispatch(view.state.tr.delete(0, view.state.doc.firstChild!.nodeSize));
    images.saves[0].done.resolve(".images/a.png");
    await flush();
    expect(view.state.doc.toJSON()).toEqual(doc(p("另一段")).toJSON());
  });

  test("an upload finishes in the editor rebuilt meanwhile, with other plugins or as a new view", async () => {
    const { view, images, place } = mount(doc(p("前|后")));
    paste(view, { files: [png("a.png"), png("b.png")] });
    await flush();
    view.updateState(reconfigureEditorState(view.state, { images, markdownInput: true }));
    images.saves[0].done.resolve(".images/a.png");
    await flush();
    const state = view.state;
    view.destroy();
    const rebuilt = mountEditor(place, state, { resolveImageSrc: (src) => src });
    try {
      images.saves[1].done.resolve(".images/b.png");
      await flush();
      expect(rebuilt.state.doc.toJSON()).toEqual(doc(p("前", img({ src: ".images/a.png" }), img({ src: ".images/b.png" }), "后")).toJSON());
      expect(place.querySelectorAll(".pm-image-uploading")).toHaveLength(0);
    } finally {
      rebuilt.destroy();
    }
  });

  test("a picture pasted into code goes below the block", async () => {
    const { view, images } = mount(doc(code("", "a|b")));
    paste(view, { files: [png("a.png")] });
    await flush();
    images.saves[0].done.resolve(".images/a.png");
    await flush();
    expect(view.state.doc.toJSON()).toEqual(doc(code("", "ab"), p(img({ src: ".images/a.png" }))).toJSON());
  });
});

describe("picture addresses pasted as text", () => {
  test.each<[string, boolean]>([
    ["https://example.com/a/cat.PNG", true],
    ["http://example.com/cat.jpeg?w=200&h=100", true],
    ["https://example.com/cat.webp", true],
    ["https://example.com/cat.png#top", false],
    ["ftp://example.com/cat.png", false],
    ["javascript:alert(1)//.png", false],
    ["https://example.com/cat.pngx", false],
    ["https://example.com/a cat.png", false],
    ["see https://example.com/cat.png", false],
  ])("%s -> %s", (text, expected) => {
    expect(isImageAddress(text)).toBe(expected);
  });

  test("the picture goes in at the selection's start and the selected text stays", () => {
    const { view } = mount(doc(p("前|选中|后")));
    expect(paste(view, { text: "  https://example.com/cat.png\n" })).toBe(true);
    expect(view.state.doc.toJSON()).toEqual(doc(p("前", img({ src: "https://example.com/cat.png" }), "选中后")).toJSON());
  });

  test("in a code block the address is text", () => {
    const { view } = mount(doc(code("", "|")));
    expect(paste(view, { text: "https://example.com/cat.png" })).toBe(false);
  });
});

describe("pasted HTML", () => {
  test("only ever becomes the document's own nodes: no script, handler or script link reaches the page", () => {
    const { view, place } = mount(doc(p("|")));
    view.pasteHTML(
      '<p>甲<script>window.pwned = 1</script><img src="x.png" onerror="window.pwned = 2">' +
        '<a href="javascript:window.pwned = 3" onclick="window.pwned = 4">乙</a>' +
        '<span style="color: red" onmouseover="window.pwned = 5">丙</span></p>',
    );
    expect(place.querySelectorAll("script, [onerror], [onclick], [onmouseover]")).toHaveLength(0);
    expect(place.querySelector("a")!.getAttribute("href")).toBe("#");
    expect(view.state.doc.textContent).toBe("甲乙丙");
    expect((window as unknown as { pwned?: number }).pwned).toBeUndefined();
  });

  test("Markdown pasted as text stays text", () => {
    const { view } = mount(doc(p("|")));
    view.pasteText("# 标题\n\n**粗**");
    expect(view.state.doc.toJSON()).toEqual(doc(p("# 标题"), p("**粗**")).toJSON());
  });
});

describe("placeholder", () => {
  test.each<[string, Node, boolean]>([
    ["an empty document shows it", doc(p("|")), true],
    ["a document with text does not", doc(p("字|")), false],
    ["two empty paragraphs do not", doc(p("|"), p()), false],
  ])("%s", (_name, document, shown) => {
    const { place } = mount(document);
    const hint = place.querySelector(".pm-placeholder");
    expect(hint?.textContent ?? null).toBe(shown ? "Start writing..." : null);
    if (hint) expect(hint.getAttribute("contenteditable")).toBe("false");
  });

  test("goes with the first character and comes back when the text is deleted", () => {
    const { view, place } = mount(doc(p("|")));
    view.dispatch(view.state.tr.insertText("写"));
    expect(place.querySelector(".pm-placeholder")).toBeNull();
    view.dispatch(view.state.tr.delete(1, 2));
    expect(place.querySelector(".pm-placeholder")).not.toBeNull();
  });
});

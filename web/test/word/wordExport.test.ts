// What the Word cards and the bridge hand the Word builder, and what they do with its bytes. The
// builder itself runs in a worker in the page; here it is replaced by a recorder.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { parseMarkdown } from "../../editor";
import { runMcpExport, type ExportRequest } from "../../export/bridge/dispatch";
import { cardExporters, type ExportInputs } from "../../export/cardExporters";
import { DEFAULT_EXPORT_SETTINGS, useExportSettingsStore } from "../../export/settings/exportSettingsStore";
import { bridgeWordInput } from "../../export/word/bridgeSettings";
import type { WordInput } from "../../export/word/settings";
import { WORD_DEFAULTS } from "../../export/word/settings";
import { placedSize } from "../../export/word/imageSize";
import { readVaultImages } from "../../export/word/vaultImages";
import { installFakeHost, type FakeHost } from "../app/fakeHost";

const built: { vaultRoot: string; input: WordInput }[] = [];
vi.mock("../../export/word/exportWord", () => ({
  buildWordDocument: async (_doc: unknown, vaultRoot: string, input: WordInput) => {
    built.push({ vaultRoot, input });
    return new Uint8Array([80, 75]);
  },
}));

let host: FakeHost;
beforeEach(() => {
  built.length = 0;
  host = installFakeHost();
  useExportSettingsStore.setState(structuredClone(DEFAULT_EXPORT_SETTINGS));
});
afterEach(() => useExportSettingsStore.setState(structuredClone(DEFAULT_EXPORT_SETTINGS)));

const inputs: ExportInputs = {
  doc: parseMarkdown("# 题\n\n正文。"),
  title: "稿子",
  vaultRoot: "/v",
  stats: { words: 4321, chars: 0, charsNoSpace: 0, paragraphs: 2, readingMinutes: 1, selectedWords: 0 },
};

describe("the Word cards", () => {
  it("build, then save where the Word save dialog says", async () => {
    host.handlers["shell:dialog_save"] = () => "/out/稿子.docx";
    expect(await cardExporters["word-standard"]!(inputs, () => {})).toBe("已保存");
    expect(host.callsOf("shell:dialog_save")).toEqual([{ filters: [{ name: "Word 文档", extensions: ["docx"] }], defaultPath: "稿子.docx" }]);
    const [write] = host.callsOf("write_binary_file");
    expect(write.path).toBe("/out/稿子.docx");
    expect(built[0].vaultRoot).toBe("/v");
    expect(built[0].input.wordCount).toBe(4321);
  });

  it("write nothing when the save dialog is cancelled", async () => {
    expect(await cardExporters["word-custom"]!(inputs, () => {})).toBeNull();
    expect(host.callsOf("write_binary_file")).toEqual([]);
  });

  it.each([
    ["word-standard", { titleFontSizePt: 15 }, { titleFontSizePt: 15, lineSpacingPt: 18, paraSpacingPt: 0, bodyFontFamily: "宋体", titleFontFamily: "黑体" }],
    ["word-custom", { titleFontFamily: "", bodyFontFamily: "" }, { bodyFontFamily: "宋体", titleFontFamily: "黑体", lineSpacingPt: 20, paraSpacingPt: 6 }],
    ["word-custom", { titleFontFamily: "楷体", pageMarginMm: 30, headerText: "眉" }, { titleFontFamily: "楷体", bodyFontFamily: "宋体", pageMarginMm: 30, headerText: "眉" }],
  ] as const)("%s exports with its own settings (%o)", async (card, patch, expected) => {
    const store = useExportSettingsStore.getState();
    if (card === "word-standard") store.setWordParams(patch);
    else store.setWordProParams(patch);
    store.setSubmission({ enabled: true });
    await cardExporters[card]!(inputs, () => {});
    expect(built[0].input.settings).toMatchObject(expected);
    expect(built[0].input.submission?.enabled).toBe(true);
  });
});

describe("the bridge's word format", () => {
  const request = (settings: unknown): ExportRequest => ({
    reqId: "r", path: "notes/Ch1.MD", format: "word", vault: null, preset: { kind: "inline", settings }, dest: "file",
  });

  it("gives a file named after the document", async () => {
    expect(await runMcpExport(request(null), inputs.doc, "/v")).toEqual({ kind: "file", filename: "Ch1.docx", bytes: new Uint8Array([80, 75]) });
    expect(built[0].input.settings).toEqual(WORD_DEFAULTS);
  });

  it.each([
    ["a size given as text falls back while the typed keys apply", { titleFontSizePt: "20", bodyFontSizePt: 10.5, pageNumbers: false }, { titleFontSizePt: 16, bodyFontSizePt: 10.5, pageNumbers: false }],
    ["other settings are not the bridge's to set", { titleFontSizePt: 15, bodyFontFamily: "楷体", pageMarginMm: 5 }, { titleFontSizePt: 15, bodyFontFamily: "宋体", pageMarginMm: 25 }],
    ["settings that are no object give the defaults", [12, true], WORD_DEFAULTS],
    ["a size that is no size falls back", { bodyFontSizePt: -3, titleFontSizePt: Number.NaN }, { bodyFontSizePt: 12, titleFontSizePt: 16 }],
  ])("%s", (_, settings, expected) => {
    expect(bridgeWordInput(settings).settings).toMatchObject(expected);
  });

  it("takes the well-typed fields of a submission object", () => {
    const { submission } = bridgeWordInput({ submission: { enabled: true, tab: "academic", academic: { title: "论题", author: 5 } } });
    expect(submission).toEqual({ ...DEFAULT_EXPORT_SETTINGS.submission, enabled: true, tab: "academic", academic: { ...DEFAULT_EXPORT_SETTINGS.submission.academic, title: "论题" } });
    expect(bridgeWordInput({ submission: "yes" }).submission).toBeUndefined();
  });
});

describe("vault images for Word", () => {
  it("reads only image files inside the vault", async () => {
    host.handlers.read_binary_file = ({ path }) => {
      if (path === "/v/pics/gone.png") throw "No such file or directory (os error 2)";
      return [1, 2, 3];
    };
    const images = await readVaultImages(["pics/a.png", "pics/a.png", "pics/gone.png", "../outside.png", "/etc/b.png", "notes.txt", "https://x.cn/c.png"], "/v");
    expect([...images]).toEqual([
      ["pics/a.png", new Uint8Array([1, 2, 3])],
      ["pics/gone.png", null],
      ["../outside.png", null],
      ["/etc/b.png", null],
      ["notes.txt", null],
    ]);
    expect(host.callsOf("read_binary_file").map((c) => c.path)).toEqual(["/v/pics/a.png", "/v/pics/gone.png"]);
  });
});

describe("image sizes from file headers", () => {
  const bytes = (...parts: (number | string)[]) => Uint8Array.from(parts.flatMap((p) => (typeof p === "string" ? [...p].map((c) => c.charCodeAt(0)) : [p])));
  it.each([
    ["GIF", bytes("GIF89a", 0x20, 0x03, 0x58, 0x02), { width: 400, height: 300 }],
    ["BMP, stored bottom-up", bytes("BM", ...Array(16).fill(0), 100, 0, 0, 0, 0x38, 0xff, 0xff, 0xff), { width: 100, height: 200 }],
    ["JPEG after an APP0 segment", bytes(0xff, 0xd8, 0xff, 0xe0, 0, 4, 0, 0, 0xff, 0xc0, 0, 17, 8, 0x01, 0x00, 0x03, 0x20, 0, 0), { width: 400, height: 128 }],
    ["JPEG with no frame", bytes(0xff, 0xd8, 0xff, 0xd9, 0, 0, 0, 0, 0, 0, 0, 0), { width: 400, height: 300 }],
  ])("%s", (_, data, size) => {
    expect(placedSize(data)).toEqual(size);
  });
});

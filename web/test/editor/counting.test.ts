import { describe, expect, test } from "vitest";
import { EditorState } from "prosemirror-state";
import { countWords, documentStats, formatCount, previewText } from "../../editor";
import { doc, li, p, table, td, tr, ul } from "./helpers";
import { documentSchema } from "../../editor";

describe("countWords", () => {
  test.each([
    ["中文写作hello world", 6],
    ["", 0],
    ["don't e-mail me", 3],
    ["a--b it''s x-", 5],
    ["2024年10月", 4],
    ["㐀豈，。！", 2],
    ["Ｆｕｌｌ width", 1],
  ])("%s", (text, words) => {
    expect(countWords(text)).toBe(words);
  });
});

describe("documentStats", () => {
  test("counts text, paragraphs at any depth and blank ones not at all", () => {
    const quote = documentSchema.nodes.blockquote.create(null, [p("引用")]);
    const stats = documentStats(
      doc(p("中文 写作"), p("  "), ul(li(p("hello"))), quote, table(tr(td(null, p("格"))))),
      "写作 hello",
    );
    expect(stats).toEqual({
      words: 8,
      chars: 15, // 5 + 2 + 5 + 2 + 1: the line breaks between blocks do not count
      charsNoSpace: 12,
      paragraphs: 4,
      readingMinutes: 1,
      selectedWords: 3,
    });
  });

  test.each([
    ["tabs, no-break and ideographic spaces", p("a\tb\u00a0c\u3000d"), 7, 4],
    ["a code block's line breaks", documentSchema.nodes.code_block.create(null, documentSchema.text("x = 1\n\ny")), 6, 4],
    ["characters outside the basic plane, two units each", p("𠀀 a"), 4, 3],
  ])("blanks count as characters, not as visible ones, and line breaks as neither: %s", (_, block, chars, charsNoSpace) => {
    expect(documentStats(doc(block), "")).toMatchObject({ chars, charsNoSpace });
  });

  test.each([
    [100, 1],
    [1000, 3],
    [1, 1],
    [600, 2],
  ])("reading time of %i words is %i minutes", (words, minutes) => {
    expect(documentStats(doc(p("字".repeat(words))), "").readingMinutes).toBe(minutes);
  });

  test("an edited document counts as the same document built afresh", () => {
    const before = doc(p("abc-"), p("def 写"), ul(li(p("hello"))), p("  "));
    documentStats(before, ""); // counts kept for the nodes the edit leaves unchanged
    const edited = EditorState.create({ doc: before }).apply(EditorState.create({ doc: before }).tr.insertText(" 作 x", 3)).doc;
    const fresh = documentSchema.nodeFromJSON(edited.toJSON());
    expect(documentStats(edited, "")).toEqual(documentStats(fresh, ""));
    expect(documentStats(edited, "").words).toBe(documentStats(before, "").words + 2);
  });

  test("no selection counts no selected words", () => {
    expect(documentStats(doc(p("文")), "").selectedWords).toBe(0);
  });
});

describe("previewText", () => {
  test.each([
    ["---\ntitle: x\n---\n# 标题\n\n正文", "标题 正文"],
    ["看 `code` 和\n\n```js\nlet a\n```\n结尾", "看 和 结尾"],
    ["![图](a.png)[链接文字](http://x) **粗** _斜_ ~~删~~", "链接文字 粗 斜 删"],
    ["> 引用\n> > 更深\n- 项\n* 项\n+ 项\n12. 编号", "引用 更深 项 项 项 编号"],
    ["字".repeat(100), "字".repeat(90)],
    ["   \n\n  ", ""],
  ])("%j", (markdown, preview) => {
    expect(previewText(markdown)).toBe(preview);
  });
});

describe("formatCount", () => {
  test.each([
    [0, "0 字"],
    [9999, "9999 字"],
    [10000, "1.0 万字"],
    [12345, "1.2 万字"],
    [123456, "12.3 万字"],
  ])("%i", (n, text) => {
    expect(formatCount(n)).toBe(text);
  });
});

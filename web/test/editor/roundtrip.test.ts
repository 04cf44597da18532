import { describe, expect, test } from "vitest";
import { parseMarkdown, serializeMarkdown } from "../../editor";
import { corpus } from "./corpus";
import { asciiWords, contentJSON, hanSequence, rewritten } from "./helpers";

/** What a save writes once every block of the text has been edited. */
const canonical = (markdown: string) => serializeMarkdown(rewritten(parseMarkdown(markdown)));

describe("round trip of real-world Markdown", () => {
  test.each(Object.entries(corpus))("%s", (_name, source) => {
    const first = parseMarkdown(source);
    // Saved without an edit, the file stays as it was.
    expect(serializeMarkdown(first)).toBe(source);

    const written = serializeMarkdown(rewritten(first));
    const second = parseMarkdown(written);
    // Reading what was written gives the same document, and writing it again the same text.
    expect(contentJSON(second)).toEqual(contentJSON(first));
    expect(serializeMarkdown(rewritten(second))).toBe(written);

    // No text is lost on the way.
    expect(hanSequence(written)).toBe(hanSequence(source));
    for (const word of asciiWords(source)) expect(written).toContain(word);
  });

  test("the essay keeps its front matter, footnote and marks", () => {
    const written = canonical(corpus.essay);
    expect(written.startsWith("---\ntitle: 秋天的河\ndate: 2024-10-01\ntags: [散文, 随笔]\n---\n\n# 秋天的河")).toBe(true);
    expect(written).toContain("**傍晚的时候**，我常沿着堤岸走一段路，看*芦苇*在风里弯下又直起。 这一段");
    expect(written).toContain('[^1]，它让我明白了写作的~~技巧~~耐心。\n\n<fn-def data-id="1">\n萧红写于 1940 年的香港。\n</fn-def>\n');
  });

  test("the README keeps its unused reference and its image forms", () => {
    const written = canonical(corpus.readme);
    expect(written).toContain("[unused]: https://example.com/never");
    expect(written).toContain('![截图](screens/首页.png "首页截图")');
    expect(written).toContain('<img src="screens/wide.png" title="宽图" style="max-width:75%" />');
    expect(written).toContain("| 导出 PDF | 进行中 | `\\|` 需要转义 |");
  });

  test("HTML the model has no structure for comes back as it was", () => {
    const written = canonical(corpus.html);
    for (const piece of [
      "<!-- 写作提示：这一段以后删掉 -->",
      '<div class="note">\n  这是一个提示框。\n</div>',
      "H<sub>2</sub>O、<kbd>Ctrl</kbd>+<kbd>S</kbd>",
      "<details>\n<summary>展开</summary>",
      "</details>",
    ])
      expect(written).toContain(piece);
  });
});

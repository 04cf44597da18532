import { describe, expect, it } from "vitest";
import { EXCERPT_LENGTH, readerExcerpt } from "../../app/readerExcerpt";

describe("article preview line", () => {
  it.each([
    ["escapes", "\\# 春天的散步\n\n走过 \\*小桥\\* \\_旁\\_", "# 春天的散步 走过 *小桥* _旁_"],
    ["entities", "盐 &amp; 糖 &lt;少许&gt; &#x4E00;", "盐 & 糖 <少许> 一"],
    ["emphasis and strike-through", "**粗** *斜* ~~删~~ __重__", "粗 斜 删 重"],
    ["links keep their text, images go", "看 [河边](https://example.com) ![图](a.png) 了", "看 河边 了"],
    ["code goes", "用 `git` 提交\n\n```js\nlet x = 1;\n```\n\n完", "用 提交 完"],
    ["formulas go", "公式 $x^2$ 完\n\n$$\ny=1\n$$\n\n尾", "公式 完 尾"],
    ["front matter goes", "---\ntitle: 标题\n---\n\n正文", "正文"],
    ["block markers go", "# 标题\n\n- 一\n\n> 引用\n\n1. 二\n\n- [ ] 三\n- [x] 四", "标题 一 引用 二 三 四"],
    ["line breaks collapse", "第一行\r\n第二行  \r\n\r\n\r\n第三段", "第一行 第二行 第三段"],
    ["nothing", "", ""],
  ])("%s", (_, markdown, preview) => {
    expect(readerExcerpt(markdown)).toBe(preview);
  });

  it("keeps the first 90 characters, counting characters beyond 16 bits as one", () => {
    const text = "𠀀".repeat(40) + "春".repeat(100);
    expect(Array.from(readerExcerpt(text))).toEqual(Array.from(text).slice(0, EXCERPT_LENGTH));
  });

  it("finds the text after a code block longer than its first read", () => {
    const code = Array.from({ length: 2000 }, (_, i) => `line ${i}`).join("\n");
    expect(readerExcerpt(`\`\`\`\n${code}\n\`\`\`\n\n代码之后的第一句话。`)).toBe("代码之后的第一句话。");
  });
});

// Markdown as writers actually keep it: notes, essays, READMEs, drafts with HTML and formulas.
export const corpus: Record<string, string> = {
  essay: `---
title: 秋天的河
date: 2024-10-01
tags: [散文, 随笔]
---

# 秋天的河

河水在十月变得安静。**傍晚的时候**，我常沿着堤岸走一段路，看*芦苇*在风里弯下又直起。
这一段是同一个段落的第二行。

## 一、记忆

> 「所有的河都流向海，海却不满。」
> —— 旧书里的一句话

那年夏天我读了三本书：

1. 《边城》
2. 《呼兰河传》
3. 《城南旧事》

其中第二本给我的影响最大[^1]，它让我明白了写作的~~技巧~~耐心。

<fn-def data-id="1">
萧红写于 1940 年的香港。
</fn-def>
`,

  notes: `# 周计划

- [ ] 整理书架
- [x] 给编辑回信
- [ ] 修改第三章

## 杂项

* 买菜：白菜、豆腐、鸡蛋
* 预算约 ¥120，或者 $18 左右
  * 不超过 $20
* 电话 010-12345678

---

今天的想法：

\`\`\`text
草稿 A：开头用对话
草稿 B：开头用景物
\`\`\`

最后一行有一个强制换行\\
然后继续。
`,

  readme: `# Velmar notes

A small README with [links](https://example.com/docs "Docs"), \`inline code\`, and an autolink <https://example.org>.

| 功能 | 状态 | 备注 |
|:---|:---:|---:|
| 导出 Word | 完成 | 支持公式 |
| 导出 PDF | 进行中 | \`\\|\` 需要转义 |
| 图片 | 计划 | ![icon](icons/a.png) |

![截图](screens/首页.png "首页截图")

<img src="screens/wide.png" title="宽图" style="max-width:75%" />

[docs]: https://example.com/docs
[unused]: https://example.com/never
`,

  math: `# 公式笔记

质能方程 $E=mc^2$ 出现在 1905 年。积分：

$$
\\int_0^1 x^2 \\, dx = \\frac{1}{3}
$$

如果价格从 \\$5 涨到 \\$8，涨幅是 60%。

行内 $\\alpha + \\beta$ 与块级公式混排。

$$x = y$$
`,

  html: `<!-- 写作提示：这一段以后删掉 -->

<div class="note">
  这是一个提示框。
</div>

正文里有 H<sub>2</sub>O、<kbd>Ctrl</kbd>+<kbd>S</kbd> 和 <u>下划线</u>，
还有 <span style="color: #C94040">红色文字</span>。

<details>
<summary>展开</summary>

隐藏的内容。

</details>

<toc>
</toc>
`,

  nested: `> 引用里的列表：
>
> - 第一项
> - 第二项
>
>   第二项的续行
>
> \`\`\`js
> const a = 1;
> \`\`\`

1. 外层
   1. 内层甲
   2. 内层乙
2. 外层二

- [ ] 任务里有代码 \`x\`
- [x] 任务里有**粗体**和[链接](https://a.cn)

10. 第十项
11. 第十一项
`,

  // Saved by an editor on Windows: byte order mark, CRLF, a setext title, "-" bullets, reference
  // links, lines wrapped by hand, and footnotes written as labels.
  windows: [
    "\uFEFF写作手册",
    "========",
    "",
    "这份手册说明如何在青帆里写作。段落里的句子",
    "按七十个字左右手动换行，保存时应当保持原样。",
    "",
    "准备工作",
    "--------",
    "",
    "- 安装[青帆][home]并打开书架",
    "- 新建一篇文章[^1]",
    "  - 标题写在第一行",
    "- 开始写作",
    "",
    "| 快捷键 | 作用 |",
    "|:--|:-:|",
    "| Ctrl+S | 保存 |",
    "",
    "更多内容见[帮助文档]。",
    "",
    "[home]: https://example.com/velmar",
    "[帮助文档]: https://example.com/help \"帮助\"",
    "",
    "[^1]: 文章保存在书架的文件夹里，",
    "    每篇文章是一个 Markdown 文件。",
    "",
  ].join("\r\n"),
};

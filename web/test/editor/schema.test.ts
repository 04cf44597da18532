// @vitest-environment happy-dom
import { describe, expect, test } from "vitest";
import { DOMParser, DOMSerializer, type Node } from "prosemirror-model";
import { documentSchema } from "../../editor";
import { contentJSON, doc, img, marked, p } from "./helpers";

function fromHTML(html: string): Node {
  const box = document.createElement("div");
  box.innerHTML = html;
  return DOMParser.fromSchema(documentSchema).parse(box);
}

function toHTML(node: Node): string {
  const box = document.createElement("div");
  box.append(DOMSerializer.fromSchema(documentSchema).serializeFragment(node.content));
  return box.innerHTML;
}

// Pasted HTML goes through the schema's parse rules.
describe("reading HTML", () => {
  test.each([
    ['<pre data-language="js"><code>let a;\n  b</code></pre>', { type: "code_block", attrs: { language: "js" }, content: [{ type: "text", text: "let a;\n  b" }] }],
    ['<pre><code class="hljs language-py">x</code></pre>', { type: "code_block", attrs: { language: "py" }, content: [{ type: "text", text: "x" }] }],
    ['<pre><code class="lang-go">x</code></pre>', { type: "code_block", attrs: { language: "go" }, content: [{ type: "text", text: "x" }] }],
    [
      '<p><img src="a.png" title="t" alt="猫" style="border:0; max-width: 30%"></p>',
      { type: "paragraph", content: [{ type: "image", attrs: { src: "a.png", title: "t", width: "30%", alt: "猫" } }] },
    ],
    [
      '<ul data-type="task-list"><li data-type="task-item" data-checked="true"><p>a</p></li></ul>',
      { type: "task_list", content: [{ type: "task_item", attrs: { checked: true }, content: [{ type: "paragraph", content: [{ type: "text", text: "a" }] }] }] },
    ],
    ['<math-block data-tex="x^2"></math-block>', { type: "math_block", attrs: { tex: "x^2" } }],
  ])("%s", (html, json) => {
    expect(contentJSON(fromHTML(html).firstChild!)).toEqual(json);
  });

  test.each([
    ['<span style="color: rgb(201, 64, 64)">c</span>', ["textColor"]],
    ["<del>d</del>", ["strikethrough"]],
    ["<strike>d</strike>", ["strikethrough"]],
    ['<span style="text-decoration: line-through">d</span>', ["strikethrough"]],
    ['<span style="text-decoration: underline">u</span>', ["underline"]],
    ["<u><b>x</b></u>", ["underline", "strong"]],
    ['<span style="font-weight: normal">plain</span>', []],
  ])("%s", (html, marks) => {
    const text = fromHTML(`<p>${html}</p>`).firstChild!.firstChild!;
    expect(text.marks.map((m) => m.type.name)).toEqual(marks);
  });
});

describe("writing HTML", () => {
  test.each([
    ["https://a.cn/x", "https://a.cn/x"],
    ["HTTP://A.CN", "HTTP://A.CN"],
    ["#top", "#top"],
    ["/docs", "/docs"],
    ["javascript:alert(1)", "#"],
    ["file:///etc/passwd", "#"],
    ["notes.md", "#"],
  ])("link %s is written as %s, the document keeps it", (href, written) => {
    const node = doc(p(marked("a", ["link", { href }])));
    expect(toHTML(node)).toBe(`<p><a href="${written}">a</a></p>`);
    expect(node.firstChild!.firstChild!.marks[0].attrs.href).toBe(href);
  });

  test("image attributes appear only when set", () => {
    expect(toHTML(doc(p(img({ src: "a.png" }))))).toBe('<p><img src="a.png"></p>');
    const box = document.createElement("div");
    box.innerHTML = toHTML(doc(p(img({ src: "a.png", title: "t", width: "50%" }))));
    const image = box.querySelector("img")!;
    expect([image.getAttribute("src"), image.getAttribute("title"), image.style.maxWidth]).toEqual(["a.png", "t", "50%"]);
  });
});

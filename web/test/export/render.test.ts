// @vitest-environment jsdom
// The shared body renderer: what a document's Markdown becomes in every export.
import { beforeEach, describe, expect, it } from "vitest";
import { parseMarkdown } from "../../editor";
import { headingSlug, renderBody } from "../../export/render";
import { vaultImagePath } from "../../export/render/images";
import { installFakeHost, type FakeHost } from "../app/fakeHost";


const VAULT = "/home/w/vault";
const PNG = [0x89, 0x50, 0x4e, 0x47];

let host: FakeHost;
beforeEach(() => {
  host = installFakeHost({
    read_binary_file: ({ path }) => {
      if (path === `${VAULT}/pics/a.png` || path === `${VAULT}/图片/封 面.png`) return PNG;
      throw "No such file or directory (os error 2)";
    },
  });
});

async function render(markdown: string): Promise<HTMLElement> {
  const div = document.createElement("div");
  div.innerHTML = await renderBody(parseMarkdown(markdown), VAULT);
  return div;
}

describe("footnotes", () => {
  it("turns [^1] and [^note] into superscript links and lists the definitions with back links", async () => {
    const body = await render(
      '正文[^1]再说[^note]。\n\n<fn-def data-id="1">\n第一条\n</fn-def>\n\n<fn-def data-id="note">\n**重要**的话\n</fn-def>',
    );
    const refs = [...body.querySelectorAll("sup a")].map((a) => [a.textContent, a.getAttribute("href"), a.id]);
    expect(refs).toEqual([
      ["[1]", "#fn-1", "fnref-1"],
      ["[note]", "#fn-note", "fnref-note"],
    ]);
    expect(body.querySelector("hr.fn-rule")).not.toBeNull();
    const items = [...body.querySelectorAll("ol.footnotes > li")];
    expect(items.map((li) => li.id)).toEqual(["fn-1", "fn-note"]);
    expect(items[0].textContent).toBe("第一条 ↩");
    expect(items[1].querySelector("strong")?.textContent).toBe("重要");
    expect([...body.querySelectorAll("a.fn-back")].map((a) => [a.getAttribute("href"), a.textContent])).toEqual([
      ["#fnref-1", "↩"],
      ["#fnref-note", "↩"],
    ]);
  });

  it("adds no list without definitions and leaves [^1] in code alone", async () => {
    const body = await render("```\nx[^1]\n```");
    expect(body.querySelector("pre")?.textContent).toBe("x[^1]\n");
    expect(body.querySelector("ol.footnotes, hr.fn-rule, sup")).toBeNull();
  });
});

describe("headings and contents", () => {
  it.each([
    ["Hello World", "hello-world"],
    ["第一章 春天", "第一章-春天"],
    ["  C++ & Rust!  ", "c--rust"],
    ["Ünïcode 标题_2", "ünïcode-标题_2"],
    ["！？", ""],
  ])("slug of %j is %j", (text, slug) => expect(headingSlug(text)).toBe(slug));

  it("gives every heading a unique id and fills the contents node with links to them", async () => {
    const body = await render("<toc>\n</toc>\n\n# 第一章\n\n## 小节\n\n## 小节\n\n### ？\n\n# Second *Part*");
    expect([...body.querySelectorAll("h1,h2,h3")].map((h) => h.id)).toEqual(["第一章", "小节", "小节-1", "section", "second-part"]);
    const nav = body.querySelector("nav.toc");
    expect(nav).not.toBeNull();
    const items = [...nav!.querySelectorAll("li")].map((li) => [li.className, li.querySelector("a")!.getAttribute("href"), li.textContent]);
    expect(items).toEqual([
      ["toc-l1", "#第一章", "第一章"],
      ["toc-l2", "#小节", "小节"],
      ["toc-l2", "#小节-1", "小节"],
      ["toc-l3", "#section", "？"],
      ["toc-l1", "#second-part", "Second Part"],
    ]);
  });

  it("does not print front matter", async () => {
    const body = await render("---\ntitle: 秘密\ntags: [a]\n---\n\n正文");
    expect(body.textContent).not.toContain("秘密");
    expect(body.querySelector("hr")).toBeNull();
    expect(body.querySelector("p")?.textContent).toBe("正文");
  });
});

describe("images", () => {
  it("embeds vault images, leaves web addresses, and never reads a file outside the vault", async () => {
    const body = await render(
      [
        "![](pics/a.png)",
        "![](<图片/封 面.png>)",
        "![](https://example.com/x.png)",
        "![](../../.ssh/id_rsa)",
        "![](../../etc/shadow.png)",
        "![](/etc/passwd.png)",
        "![](pics/missing.png)",
        "![](notes/readme.md)",
      ].join("\n\n"),
    );
    const sources = [...body.querySelectorAll("img")].map((img) => img.getAttribute("src"));
    expect(sources).toEqual([
      "data:image/png;base64,iVBORw==",
      "data:image/png;base64,iVBORw==",
      "https://example.com/x.png",
      "../../.ssh/id_rsa",
      "../../etc/shadow.png",
      "/etc/passwd.png",
      "pics/missing.png",
      "notes/readme.md",
    ]);
    expect(host.callsOf("read_binary_file").map((c) => c.path)).toEqual([
      `${VAULT}/pics/a.png`,
      `${VAULT}/图片/封 面.png`,
      `${VAULT}/pics/missing.png`,
    ]);
  });

  it.each([
    ["pics/a.png", `${VAULT}/pics/a.png`],
    ["./pics/../pics/a.JPG", `${VAULT}/pics/a.JPG`],
    ["pics\\a.webp", `${VAULT}/pics/a.webp`],
    [`${VAULT}/x/y.gif`, `${VAULT}/x/y.gif`],
    ["%E5%9B%BE.svg", `${VAULT}/图.svg`],
    ["../vault/a.png", `${VAULT}/a.png`],
    ["../vault2/a.png", null],
    ["/home/w/vaultx/a.png", null],
    ["file:///home/w/vault/a.png", null],
    ["velmar-asset://localhost/a.png", null],
    ["pics/a", null],
    ["pics/.png", null],
    ["data:image/png;base64,AA", null],
    ["#top", null],
  ])("%j resolves to %j", (src, expected) => expect(vaultImagePath(VAULT, src)).toBe(expected));
});

describe("sanitising", () => {
  it("removes scripts, event attributes and script links but keeps formulas and their TeX", async () => {
    const body = await render(
      [
        "<script>alert(1)</script>",
        '<div onclick="steal()" style="color: red">块</div>',
        '<a href="javascript:alert(1)">链接</a> <img src="x.png" onerror="steal()">',
        "$$\n\\frac{a}{b}\n$$",
      ].join("\n\n"),
    );
    const html = body.innerHTML;
    expect(html).not.toMatch(/<script|onclick|onerror|javascript:/i);
    expect(body.querySelector("div")?.getAttribute("style")).toBe("color: red");
    expect(body.querySelector("a")?.textContent).toBe("链接");
    expect(body.querySelector(".katex-display .katex-html")).not.toBeNull();
    expect(body.querySelector('annotation[encoding="application/x-tex"]')?.textContent?.trim()).toBe("\\frac{a}{b}");
  });

  it("renders a formula KaTeX cannot read in place instead of failing", async () => {
    const body = await render("前 $\\frac{$ 后");
    expect(body.textContent).toContain("前");
    expect(body.textContent).toContain("后");
  });
});

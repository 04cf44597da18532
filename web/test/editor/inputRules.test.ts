import { afterEach, describe, expect, test, vi } from "vitest";
import type { Node } from "prosemirror-model";
import { documentSchema } from "../../editor";
import { blockquote, code, def, doc, h, hr, img, li, marked, ol, p, ref, ul, withCursor, showCursor, table, tr, td } from "./helpers";
import { fakeView, typeText } from "./keys";

const on = { markdownInput: true };

function typed(before: Node, text: string, options = on): Node {
  const view = fakeView(withCursor(before, options));
  typeText(view, text);
  return showCursor(view.state);
}

describe("block rules at the start of a block", () => {
  test.each<[string, Node, string, Node]>([
    ["# and a space make a heading", doc(p("|")), "# 标题", doc(h(1, "标题|"))],
    ["six # make a sixth-level heading", doc(p("|")), "###### 六", doc(h(6, "六|"))],
    ["seven # stay text", doc(p("|")), "####### 七", doc(p("####### 七|"))],
    ["# before existing text heads it", doc(p("|旧标题")), "## ", doc(h(2, "|旧标题"))],
    ["# in a list item's first paragraph stays text", doc(ul(li(p("|")))), "# a", doc(ul(li(p("# a|"))))],
    ["- makes a bullet list", doc(p("|")), "- 一", doc(ul(li(p("一|"))))],
    ["spaces and * make a bullet list", doc(p("|")), "  * 一", doc(ul(li(p("一|"))))],
    ["a number makes an ordered list starting there", doc(p("|")), "3. 三", doc(ol(3, li(p("三|"))))],
    [
      "the next number joins the list before",
      doc(ol(1, li(p("一")), li(p("二"))), p("|")),
      "3. 三",
      doc(ol(1, li(p("一")), li(p("二")), li(p("三|")))),
    ],
    [
      "another number starts a list of its own",
      doc(ol(1, li(p("一"))), p("|")),
      "5. 五",
      doc(ol(1, li(p("一"))), ol(5, li(p("五|")))),
    ],
    ["> makes a quote", doc(p("|")), "> 引", doc(blockquote(p("引|")))],
    ["three backticks make a code block", doc(p("|")), "```", doc(code("", "|"))],
    ["three backticks before text make it code", doc(p("|a*b*")), "```", doc(code("", "|a*b*"))],
    ["a block holding a picture does not become code", doc(p("|", img({ src: "a.png" }))), "```", doc(p("```|", img({ src: "a.png" })))],
    ["--- becomes a rule in place of the block", doc(p("前"), p("|")), "---", doc(p("前"), hr(), p("|"))],
    ["*** becomes a rule", doc(p("|")), "***", doc(hr(), p("|"))],
    ["___ becomes a rule", doc(p("|")), "___", doc(hr(), p("|"))],
    ["--- with text after the cursor stays text", doc(p("|后")), "---", doc(p("---|后"))],
    ["--- in a table cell becomes a rule there", doc(table(tr(td(null, p("|"))))), "---", doc(table(tr(td(null, hr(), p("|")))))],
    ["nothing fires in a code block", doc(code("", "|")), "# a", doc(code("", "# a|"))],
    ...["# ", "> ", "- ", "1. ", "```", "---", "**粗**"].map((text): [string, Node, string, Node] => [
      `${text} stays as typed in a footnote definition`,
      doc(p("x", ref("1")), def("1", "|")),
      text,
      doc(p("x", ref("1")), def("1", `${text}|`)),
    ]),
  ])("%s", (_name, before, text, after) => {
    expect(typed(before, text).toJSON()).toEqual(after.toJSON());
  });
});

describe("inline rules fired by the closing delimiter", () => {
  test.each<[string, string, Node]>([
    ["**text** is strong", "说**重点**", doc(p("说", marked("重点", "strong"), "|"))],
    ["*text* is em after Han text", "中*文*", doc(p("中", marked("文", "em"), "|"))],
    ["_text_ is em", "_斜_", doc(p(marked("斜", "em"), "|"))],
    ["a backtick pair is code", "用 `npm i` 装", doc(p("用 ", marked("npm i", "code"), " 装|"))],
    ["~~text~~ is struck through", "~~删~~", doc(p(marked("删", "strikethrough"), "|"))],
    ["the mark does not continue", "**粗**细", doc(p(marked("粗", "strong"), "细|"))],
    ["only the nearest pair counts", "**a** b **c**", doc(p(marked("a", "strong"), " b ", marked("c", "strong"), "|"))],
    ["strong closes on the nearest opening pair", "x***a**", doc(p("x*", marked("a", "strong"), "|"))],
    ["* after a word character stays", "2*3*", doc(p("2*3*|"))],
    ["_ inside a word stays", "snake_case_", doc(p("snake_case_|"))],
    ["inner text starting with a space stays", "** a**", doc(p("** a**|"))],
    ["inner text ending with a space stays", "*a *", doc(p("*a *|"))],
    ["an empty pair stays", "a ****", doc(p("a ****|"))],
  ])("%s", (_name, text, after) => {
    expect(typed(doc(p("|")), text).toJSON()).toEqual(after.toJSON());
  });

  test("a closing delimiter keeps pictures and other marks inside the run", () => {
    const picture = img({ src: "a.png" });
    const before = doc(p("*", marked("链", ["link", { href: "https://a.cn" }]), picture, "|"));
    expect(typed(before, "*").toJSON()).toEqual(
      doc(p(marked("链", ["link", { href: "https://a.cn" }], "em"), picture.mark([documentSchema.marks.em.create()]), "|")).toJSON(),
    );
  });

  test("no rule fires inside inline code", () => {
    const before = doc(p(marked("a*b|", "code")));
    expect(typed(before, "*").toJSON()).toEqual(doc(p(marked("a*b*|", "code"))).toJSON());
  });
});

describe("the markdownInput setting and input methods", () => {
  afterEach(() => vi.useRealTimers());

  test.each(["# 标题", "**粗**", "- 项", "```"])("with the setting off %s stays as typed", (text) => {
    expect(typed(doc(p("|")), text, { markdownInput: false }).toJSON()).toEqual(doc(p(`${text}|`)).toJSON());
  });

  test("nothing converts during a composition; the end of the composition checks again", () => {
    vi.useFakeTimers();
    const view = fakeView(withCursor(doc(p("|")), on), true);
    typeText(view, "# ");
    expect(showCursor(view.state).toJSON()).toEqual(doc(p("# |")).toJSON());
    view.composing = false;
    for (const plugin of view.state.plugins) plugin.props.handleDOMEvents?.compositionend?.call(plugin, view, new Event("compositionend") as CompositionEvent);
    vi.runAllTimers();
    expect(showCursor(view.state).toJSON()).toEqual(doc(h(1, "|")).toJSON());
  });
});

import { describe, expect, test } from "vitest";
import type { Node } from "prosemirror-model";
import { serializeMarkdown } from "../../editor";
import { code, def, doc, h, li, marked, ol, p, ref, table, task, tasks, td, th, tr, ul, withCursor, showCursor } from "./helpers";
import { press, type Key } from "./keys";

const grid = (...rows: string[][]) =>
  table(...rows.map((cells, row) => tr(...cells.map((text) => (row === 0 ? th : td)(null, p(text))))));

describe("Enter", () => {
  test.each<[string, Node, number, Node]>([
    [
      "(a) in a footnote definition moves to the next one instead of splitting it",
      doc(p("a", ref("1"), ref("2")), def("1", "甲|注"), def("2", "乙")),
      1,
      doc(p("a", ref("1"), ref("2")), def("1", "甲注"), def("2", "|乙")),
    ],
    [
      "(a) after the last definition the cursor stays at its end",
      doc(p("a", ref("1")), def("1", "甲|注")),
      1,
      doc(p("a", ref("1")), def("1", "甲注|")),
    ],
    ["(b) at the end of code adds an empty line first", doc(code("js", "let a|")), 1, doc(code("js", "let a\n|"))],
    ["(b) twice at the end of code leaves the block without the empty line", doc(code("js", "let a|")), 2, doc(code("js", "let a"), p("|"))],
    ["(b) an empty line followed by one line break also leaves", doc(code("", "a\n|\n")), 1, doc(code("", "a"), p("|"))],
    ["(b) in an empty code block only adds the paragraph", doc(code("", "|")), 1, doc(code("", ""), p("|"))],
    ["(b) an empty line with code after it is just a line", doc(code("", "a\n|\nb")), 1, doc(code("", "a\n\n|\nb"))],
    [
      "(c) in the last row adds a paragraph after the table, each time",
      doc(grid(["A", "B"], ["1", "2|"]), p("后")),
      2,
      doc(grid(["A", "B"], ["1", "2"]), p(), p("|"), p("后")),
    ],
    [
      "(d) in another row moves to the cell below in the same column",
      doc(grid(["A", "B|"], ["1", "2"], ["x", "y"])),
      1,
      doc(grid(["A", "B"], ["1", "|2"], ["x", "y"])),
    ],
    [
      "(e) splits a task item into an unchecked one",
      doc(tasks(task(true, p("买菜|")))),
      1,
      doc(tasks(task(true, p("买菜")), task(false, p("|")))),
    ],
    ["(f) splits a list item", doc(ul(li(p("一|二")))), 1, doc(ul(li(p("一")), li(p("|二"))))],
    ["(f) in an item nested in a task item splits the inner item", doc(tasks(task(false, p("t"), ul(li(p("a|")))))), 1, doc(tasks(task(false, p("t"), ul(li(p("a")), li(p("|"))))))],
    ["(g) splits a heading into a paragraph", doc(h(2, "标题|")), 1, doc(h(2, "标题"), p("|"))],
  ])("%s", (_name, before, times, after) => {
    const keys = Array<string>(times).fill("Enter");
    expect(showCursor(press(withCursor(before), ...keys).state).toJSON()).toEqual(after.toJSON());
  });
});

describe("Tab and Shift-Tab", () => {
  const tab: Key = { key: "Tab" };
  const untab: Key = { key: "Tab", shift: true };
  test.each<[string, Node, Key, Node, boolean]>([
    ["Tab moves to the next cell", doc(grid(["A|", "B"])), tab, doc(grid(["A", "|B|"])), true],
    ["Shift-Tab moves to the previous cell", doc(grid(["A", "B|"])), untab, doc(grid(["|A|", "B"])), true],
    ["Tab in the last cell stays in the table", doc(grid(["A", "B|"])), tab, doc(grid(["A", "B|"])), true],
    ["Tab sinks a list item", doc(ul(li(p("a")), li(p("b|")))), tab, doc(ul(li(p("a"), ul(li(p("b|")))))), true],
    [
      "Tab in a list nested in a task item sinks the inner item, not the task",
      doc(tasks(task(false, p("s")), task(false, p("t"), ul(li(p("a")), li(p("b|")))))),
      tab,
      doc(tasks(task(false, p("s")), task(false, p("t"), ul(li(p("a"), ul(li(p("b|")))))))),
      true,
    ],
    [
      "Tab sinks a task item",
      doc(tasks(task(false, p("a")), task(true, p("b|")))),
      tab,
      doc(tasks(task(false, p("a"), tasks(task(true, p("b|")))))),
      true,
    ],
    ["Tab on a first item keeps the key and the list", doc(ol(1, li(p("a|")))), tab, doc(ol(1, li(p("a|")))), true],
    [
      "Shift-Tab lifts a nested item",
      doc(ul(li(p("a"), ul(li(p("b|")))))),
      untab,
      doc(ul(li(p("a")), li(p("b|")))),
      true,
    ],
    ["Tab outside lists and tables is the web view's", doc(p("正文|")), tab, doc(p("正文|")), false],
  ])("%s", (_name, before, key, after, taken) => {
    const result = press(withCursor(before), key);
    expect(showCursor(result.state).toJSON()).toEqual(after.toJSON());
    expect(result.taken).toBe(taken);
  });
});

describe("Shift-Enter", () => {
  const shiftEnter: Key = { key: "Enter", shift: true };
  test.each<[string, Node, string]>([
    ["breaks the line in a paragraph", doc(p("一|二")), "一\\\n二"],
    ["adds a line in code", doc(code("", "a|b")), "```\na\nb\n```"],
    ["does nothing in a footnote definition, which holds plain text", doc(p("x", ref("1")), def("1", "注|释")), 'x[^1]\n\n<fn-def data-id="1">\n注释\n</fn-def>'],
  ])("%s", (_name, before, markdown) => {
    expect(serializeMarkdown(press(withCursor(before), shiftEnter).state.doc)).toBe(markdown);
  });
});

describe("formatting and history keys", () => {
  test.each<[string, Key[], Node]>([
    ["Mod-b", [{ key: "b", mod: true }], doc(p(marked("粗", "strong"), "体"))],
    ["Mod-i", [{ key: "i", mod: true }], doc(p(marked("粗", "em"), "体"))],
    ["Mod-`", [{ key: "`", mod: true }], doc(p(marked("粗", "code"), "体"))],
    ["Mod-b then Mod-z", [{ key: "b", mod: true }, { key: "z", mod: true }], doc(p("粗体"))],
    ["Mod-z then Mod-y", [{ key: "b", mod: true }, { key: "z", mod: true }, { key: "y", mod: true }], doc(p(marked("粗", "strong"), "体"))],
    [
      "Mod-z then Mod-Shift-z",
      [{ key: "b", mod: true }, { key: "z", mod: true }, { key: "Z", mod: true, shift: true }],
      doc(p(marked("粗", "strong"), "体")),
    ],
  ])("%s", (_name, keys, after) => {
    expect(press(withCursor(doc(p("|粗|体"))), ...keys).state.doc.toJSON()).toEqual(after.toJSON());
  });
});

import { describe, expect, test } from "vitest";
import { EditorState, NodeSelection, TextSelection, type Command } from "prosemirror-state";
import { CellSelection } from "prosemirror-tables";
import {
  TEXT_COLORS,
  clearFormatting,
  confirmLinkBox,
  deleteImage,
  headingLevel,
  inTable,
  insertDisplayMath,
  insertFootnote,
  insertHorizontalRule,
  insertInlineMath,
  insertOrReplaceImage,
  insertTable,
  insertTableOfContents,
  isBlockActive,
  isListActive,
  isMarkActive,
  linkAtSelection,
  pasteAsPlainText,
  selectionPlainText,
  setHeading,
  setImageWidth,
  setLink,
  setTextColor,
  tableCommands,
  toggleBlockquote,
  toggleCodeBlock,
  toggleEm,
  toggleList,
  toggleStrong,
  toggleTaskChecked,
} from "../../editor/commands";
import { documentSchema, parseMarkdown, serializeMarkdown } from "../../editor";

const { marks, nodes } = documentSchema;

/**
 * A state for Markdown in which « and » mark the selection (together: the cursor). The markers are
 * removed; everything else is read as the file would be.
 */
function stateOf(markdown: string): EditorState {
  const doc = parseMarkdown(markdown);
  const found: number[] = [];
  doc.descendants((node, pos) => {
    if (node.isText) for (let i = 0; i < node.text!.length; i++) if ("«»".includes(node.text![i])) found.push(pos + i);
  });
  let state = EditorState.create({ doc });
  const tr = state.tr;
  for (let i = found.length - 1; i >= 0; i--) tr.delete(found[i], found[i] + 1);
  state = state.apply(tr);
  if (found.length === 2) {
    const [a, b] = [found[0], found[1] - 1];
    state = state.apply(state.tr.setSelection(TextSelection.create(state.doc, a, b)));
  }
  return state;
}

function run(command: Command, state: EditorState): { applied: boolean; state: EditorState } {
  let next = state;
  const applied = command(state, (tr) => (next = state.apply(tr)));
  return { applied, state: next };
}

const md = (state: EditorState) => serializeMarkdown(state.doc);

describe("commands that change the document", () => {
  const cases: [string, string, Command, string][] = [
    ["strong on a selection", "春«风»", toggleStrong, "春**风**"],
    ["strong again removes it", "春«**风**»", toggleStrong, "春风"],
    ["em", "春«风»", toggleEm, "春*风*"],
    ["heading 2 from a paragraph", "春«风»", setHeading(2), "## 春风"],
    ["paragraph from a heading", "### 春«风»", setHeading(0), "春风"],
    ["headings over two blocks", "«一\n\n二»", setHeading(1), "# 一\n\n# 二"],
    ["quote wraps", "春«风»", toggleBlockquote, "> 春风"],
    ["quote lifts from any depth", "> * 春«风»", toggleBlockquote, "* 春风"],
    ["code block from a paragraph with a hard break", "一\\\n«二»", toggleCodeBlock, "```\n一\n二\n```"],
    ["code block back to a paragraph keeps its lines", "```\n一\n«二»\n```", toggleCodeBlock, "一\\\n二"],
    ["bullet list wraps", "春«风»", toggleList("bullet"), "* 春风"],
    ["ordered list wraps", "春«风»", toggleList("ordered"), "1. 春风"],
    ["task list wraps", "春«风»", toggleList("task"), "- [ ] 春风"],
    ["in a bullet list the bullet toggle lifts the item", "* 一\n\n* 春«风»", toggleList("bullet"), "* 一\n\n春风"],
    // Bullet and ordered lists share their item type: the innermost item moves up one list.
    ["in a nested list the outer kind counts", "1. 外\n   * 春«风»", toggleList("ordered"), "1. 外\n\n2. 春风"],
    ["task toggle lifts a task item", "- [x] 春«风»", toggleList("task"), "春风"],
    ["link on a selection", "春«风»", setLink("https://a.cn"), "春[风](https://a.cn)"],
    ["a new link replaces the old one and drops its title", '春[«风»](https://a.cn "t")', setLink("https://b.cn"), "春[风](https://b.cn)"],
    ["an empty address only removes the link", "春[«风»](https://a.cn)", setLink(""), "春风"],
    ["link box with a cursor inserts the address as a link", "春«»风", confirmLinkBox("https://a.cn"), "春<https://a.cn>风"],
    ["link box with a selection links it", "春«风»", confirmLinkBox("https://a.cn"), "春[风](https://a.cn)"],
    ["horizontal rule replaces the selection", "春«风»吹", insertHorizontalRule, "春\n\n---\n\n吹"],
    ["display formula", "春«»", insertDisplayMath, "春\n\n$$\n\n$$"],
    ["table of contents", "春«»", insertTableOfContents, "春\n\n<toc>\n</toc>"],
    ["footnote after the largest numeric id", "甲[^1]乙«»\n\n<fn-def data-id=\"1\">\n注\n</fn-def>", insertFootnote, "甲[^1]乙[^2]\n\n<fn-def data-id=\"1\">\n注\n</fn-def>"],
    ["image", "春«»风", insertOrReplaceImage({ src: ".images/a.png" }), "春![](.images/a.png)风"],
    ["table 2 × 3", "«»", insertTable(2, 3), "|  |  |  |\n| --- | --- | --- |\n|  |  |  |"],
    ["plain text goes after the selection, which stays", "春«风»吹", pasteAsPlainText("**雨**"), "春风\\*\\*雨\\*\\*吹"],
    ["plain text lines become paragraphs", "春«»风", pasteAsPlainText("一\n二"), "春一\n\n二风"],
    ["plain text in a code block stays code", "```\na«»b\n```", pasteAsPlainText("x\ny"), "```\nax\nyb\n```"],
  ];
  test.each(cases)("%s", (_name, input, command, expected) => {
    const { applied, state } = run(command, stateOf(input));
    expect(applied).toBe(true);
    expect(md(state)).toBe(expected);
  });
});

describe("commands that refuse", () => {
  const cases: [string, string, Command][] = [
    ["a second table of contents", "<toc>\n</toc>\n\n春«»", insertTableOfContents],
    ["a table of contents nested in a quote counts too", "> <toc>\n> </toc>\n\n春«»", insertTableOfContents],
    ["a display formula in a table cell", "| a«» |\n| --- |", insertDisplayMath],
    ["link box with an empty address", "春«风»", confirmLinkBox("  ")],
    ["setting a link on a cursor", "春«»风", setLink("https://a.cn")],
  ];
  test.each(cases)("%s", (_name, input, command) => {
    const state = stateOf(input);
    const { applied, state: after } = run(command, state);
    expect(applied).toBe(false);
    expect(after.doc.eq(state.doc)).toBe(true);
  });

  test("row and column commands that would remove the whole table do nothing", () => {
    const state = stateOf("| a«» | b |\n| --- | --- |");
    // One row of header cells: deleting it would delete the table.
    expect(run(tableCommands.deleteRow, state).state.doc.eq(state.doc)).toBe(true);
    const wide = stateOf("| a«» |\n| --- |\n| b |");
    expect(run(tableCommands.deleteColumn, wide).state.doc.eq(wide.doc)).toBe(true);
    expect(md(run(tableCommands.deleteRow, wide).state)).toBe("| b |\n| --- |");
  });
});

describe("text colour", () => {
  const [zhu, ju] = TEXT_COLORS.map((c) => c.value);
  const cases: [string, string, string, string][] = [
    ["applies a colour", "春«风»", zhu, `春<span style="color: ${zhu}">风</span>`],
    ["the same colour again removes it", `春<span style="color: ${zhu}">«风»</span>`, zhu, "春风"],
    ["a selection partly in the colour loses every colour", `«春<span style="color: ${zhu}">风</span><span style="color: ${ju}">吹»</span>`, zhu, "春风吹"],
    ["the colour is compared without case", `<span style="color: ${zhu.toLowerCase()}">«风»</span>`, zhu, "风"],
    ["another colour replaces the old one", `<span style="color: ${ju}">«风»</span>`, zhu, `<span style="color: ${zhu}">风</span>`],
  ];
  test.each(cases)("%s", (_name, input, color, expected) => {
    expect(md(run(setTextColor(color), stateOf(input)).state)).toBe(expected);
  });
});

describe("active states", () => {
  const cases: [string, string, (s: EditorState) => unknown, unknown][] = [
    ["a mark on any leaf of the selection", "«春**风**»", (s) => isMarkActive(s, marks.strong), true],
    ["a mark on no leaf", "«春风»**吹**", (s) => isMarkActive(s, marks.strong), false],
    ["a cursor inside a mark", "**春«»风**", (s) => isMarkActive(s, marks.strong), true],
    ["stored marks count for a cursor", "春«»风", (s) => isMarkActive(s.apply(s.tr.addStoredMark(marks.em.create())), marks.em), true],
    ["a quote anywhere above the start", "> * 春«风»", (s) => isBlockActive(s, nodes.blockquote), true],
    ["only the selection's start counts", "春«风\n\n> 吹»", (s) => isBlockActive(s, nodes.blockquote), false],
    ["the nearest heading's level", "### 春«风»", headingLevel, 3],
    ["no heading", "春«风»", headingLevel, 0],
    ["task list", "- [ ] 春«风»", (s) => isListActive(s, "task"), true],
    ["bullet list is not a task list", "* 春«风»", (s) => isListActive(s, "task"), false],
    ["in a table", "| a«» |\n| --- |", inTable, true],
    ["the link at a cursor", "[春«»风](https://a.cn)", (s) => linkAtSelection(s)?.attrs.href, "https://a.cn"],
    ["a link inside the selection", "«春[风](https://a.cn)»", (s) => linkAtSelection(s)?.attrs.href, "https://a.cn"],
    ["plain text of the selection, blocks on their own lines", "# «一\n\n二\\\n三  »", selectionPlainText, "一\n二\n三"],
  ];
  test.each(cases)("%s", (_name, input, read, expected) => {
    expect(read(stateOf(input))).toEqual(expected);
  });
});

describe("node commands", () => {
  test("an inline formula goes in empty, in place of the selection", () => {
    const { state } = run(insertInlineMath, stateOf("春«风»吹"));
    const paragraph = state.doc.firstChild!;
    expect(paragraph.childCount).toBe(3);
    expect(paragraph.child(1).type).toBe(nodes.math_inline);
    expect(paragraph.child(1).attrs.tex).toBe("");
    expect(paragraph.textContent).toBe("春吹");
  });

  test("task check, image width, image source and image removal act on the node at a position", () => {
    let state = stateOf("- [ ] 一");
    state = run(toggleTaskChecked(1), state).state;
    expect(md(state)).toBe("- [x] 一");
    expect(run(toggleTaskChecked(0), state).applied).toBe(false);

    state = stateOf("春![](a.png)");
    const pos = 2;
    state = run(setImageWidth(pos, "50%"), state).state;
    expect(md(state)).toBe('春<img src="a.png" style="max-width:50%" />');
    state = run(insertOrReplaceImage({ src: "b.png" }, pos), state).state;
    expect(md(state)).toBe('春<img src="b.png" style="max-width:50%" />');
    expect(run(setImageWidth(1, "25%"), state).applied).toBe(false);
    state = run(deleteImage(pos), state).state;
    expect(md(state)).toBe("春");
  });

  test("a table's cursor lands in its first header cell", () => {
    const { state } = run(insertTable(25, 0), stateOf("«»"));
    const table = state.doc.firstChild!;
    expect([table.childCount, table.firstChild!.childCount]).toEqual([20, 1]);
    expect(table.firstChild!.firstChild!.type).toBe(nodes.table_header);
    expect(state.selection.$from.parent.type).toBe(nodes.paragraph);
    expect(inTable(state)).toBe(true);
  });
});

describe("clear formatting", () => {
  const cases: [string, string, string][] = [
    ["marks go, the text stays", "**春«风**吹*雨»*", "**春**风吹雨"],
    ["headings and code blocks become paragraphs", "# «一\n\n```\n二\n三\n```\n\n三»", "一\n\n二\\\n三\n\n三"],
    ["a quote is unwrapped", "> «一\n>\n> 二»", "一\n\n二"],
    ["only the selected items leave their list", "* 一\n\n* «二»\n\n* 三", "* 一\n\n二\n\n* 三"],
    ["nested lists unwrap fully", "* «一\n  * 二»", "一\n\n二"],
    ["a table in the selection is kept as it is", "«一\n\n| **a** |\n| --- |\n\n二»", "一\n\n| **a** |\n| --- |\n\n二"],
    ["formulas and the table of contents are kept", "«一\n\n$$\nx\n$$\n\n<toc>\n</toc>\n\n**二**»", "一\n\n$$\nx\n$$\n\n<toc>\n</toc>\n\n二"],
    ["a quote holding a table loses the quote, keeps the table", "> «一\n>\n> | a» |\n> | --- |", "一\n\n| a |\n| --- |"],
  ];
  test.each(cases)("%s", (_name, input, expected) => {
    const { applied, state } = run(clearFormatting, stateOf(input));
    expect(applied).toBe(true);
    expect(md(state)).toBe(expected);
    expect(state.selection.empty).toBe(false);
  });

  test("a footnote definition in the selection stays a definition", () => {
    const state = stateOf('«春[^1]\n\n<fn-def data-id="1">\n注»\n</fn-def>');
    const after = run(clearFormatting, state).state;
    expect(after.doc.lastChild!.type).toBe(nodes.footnote_def);
    expect(after.doc.lastChild!.textContent).toBe("注");
  });

  test("a node or cell selection is not cleared through the text route", () => {
    const img = stateOf("春![](a.png)");
    const nodeSel = img.apply(img.tr.setSelection(NodeSelection.create(img.doc, 2)));
    expect(run(clearFormatting, nodeSel).state.doc.eq(img.doc)).toBe(true);
    const table = stateOf("| **a** | b |\n| --- | --- |");
    const cells = table.apply(table.tr.setSelection(CellSelection.create(table.doc, 2, 2 + table.doc.firstChild!.firstChild!.firstChild!.nodeSize)));
    expect(run(clearFormatting, cells).state.doc.eq(table.doc)).toBe(true);
  });
});

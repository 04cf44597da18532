// @vitest-environment jsdom
// Cutting a document into picture cards: blocks of the body, and filling cards of a fixed height
// with them. Heights come from a stand-in measurer, so each case shows the algorithm alone.
import { describe, expect, it } from "vitest";
import { splitIntoBlocks } from "../../export/images/blocks";
import { fillPages, type BlockMeasurer } from "../../export/images/fillPages";

const BUDGET = 500;
const MARGIN = 10;

// Blocks written as <tag h=height>; a paragraph marked "pic" holds no text and cannot be cut.
const p = (h: number) => `<p h=${h}>`;
const pic = (h: number) => `<p h=${h} pic>`;
const h2 = (h: number) => `<h2 h=${h}>`;
const table = (h: number) => `<table h=${h}>`;

const height = (block: string) => Number(/h=(\d+)/.exec(block)![1]);

const measurer: BlockMeasurer = {
  measure: (block) => ({ net: height(block), margin: MARGIN }),
  split(block, room) {
    const h = height(block);
    if (h <= room) return { head: block, tail: "" };
    if (block.includes("pic")) return { head: "", tail: block };
    const fits = Math.floor(room);
    return { head: p(fits), tail: p(h - fits) };
  },
};

describe("filling cards", () => {
  it.each([
    ["blocks that fit stay whole, in order", [table(200), table(200), table(200)], [[table(200), table(200)], [table(200)]]],
    ["a paragraph taller than a card runs on over the next cards", [p(1200)], [[p(500)], [p(500)], [p(200)]]],
    ["a paragraph is cut where the room ends", [table(200), p(700)], [[table(200), p(290)], [p(410)]]],
    ["a heading does not end a card: it moves on with its paragraph", [p(440), h2(40), p(300)], [[p(440)], [h2(40), p(300)]]],
    ["a heading alone on a card stays there", [h2(40), table(900)], [[h2(40)], [table(900)]]],
    ["a picture taller than a card gets a card of its own", [p(100), pic(900), p(100)], [[p(100)], [pic(900)], [p(100)]]],
    ["a table taller than a card gets a card of its own", [p(100), table(900), p(100)], [[p(100)], [table(900)], [p(100)]]],
    ["too little room left: the paragraph starts the next card", [table(470), p(100)], [[table(470)], [p(100)]]],
  ])("%s", (_name, blocks, expected) => {
    expect(fillPages(blocks, BUDGET, measurer)).toEqual({ pages: expected, limited: false });
  });

  it("stops at the page limit and says so", () => {
    const { pages, limited } = fillPages([p(20 * BUDGET)], BUDGET, measurer);
    expect(pages).toHaveLength(15);
    expect(limited).toBe(true);
    expect(fillPages([p(20 * BUDGET)], BUDGET, measurer, 14).pages).toHaveLength(14);
  });

  it("is not limited when the last card is exactly the fifteenth", () => {
    const blocks = Array.from({ length: 15 }, () => table(480));
    expect(fillPages(blocks, BUDGET, measurer)).toEqual({ pages: blocks.map((b) => [b]), limited: false });
  });
});

describe("blocks of a body", () => {
  const body = (html: string) => {
    const element = document.createElement("body");
    element.innerHTML = html;
    return element;
  };

  it("gives every item of a top-level list a list of its own, numbers kept", () => {
    expect(splitIntoBlocks(body("<h1>题</h1><ol start=\"3\"><li>甲</li><li>乙</li></ol><ul class=\"t\"><li>丙</li></ul><p>段</p>"))).toEqual([
      "<h1>题</h1>",
      '<ol start="3"><li value="3">甲</li></ol>',
      '<ol start="4"><li value="4">乙</li></ol>',
      '<ul class="t"><li>丙</li></ul>',
      "<p>段</p>",
    ]);
  });

  it("numbers a list without a start from 1", () => {
    expect(splitIntoBlocks(body("<ol><li>a</li><li>b</li><li>c</li></ol>"))).toEqual([
      '<ol start="1"><li value="1">a</li></ol>',
      '<ol start="2"><li value="2">b</li></ol>',
      '<ol start="3"><li value="3">c</li></ol>',
    ]);
  });
});

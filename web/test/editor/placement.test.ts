import { describe, expect, test } from "vitest";
import {
  placeAtPointer,
  placeBeside,
  placeCentred,
  placeFootnotePopover,
  placeToolbar,
  placeUnder,
  type Box,
} from "../../editor/menus/placement";

const box = (left: number, top: number, right: number, bottom: number): Box => ({ left, top, right, bottom });
// A small editor card: 300 px wide, 400 px high, at (100, 50).
const card = box(100, 50, 400, 450);

describe("selection toolbar placement", () => {
  const size = { width: 200, height: 36 };
  const cases: [string, Box, Box, ReturnType<typeof placeToolbar>][] = [
    // Centred on the middle between the first and the last character, 8 px above the first line.
    ["centred above", box(200, 200, 210, 220), box(290, 200, 300, 220), { left: 150, top: 156, below: false, arrow: 100 }],
    // Near the card's left edge: pushed right to 8 px inside, the arrow still over the selection.
    ["clamped on the left", box(110, 200, 120, 220), box(130, 200, 140, 220), { left: 108, top: 156, below: false, arrow: 17 }],
    // Near the right edge: pushed left; the arrow keeps 10 px from the toolbar's end.
    ["clamped on the right", box(390, 200, 396, 220), box(396, 200, 399, 220), { left: 192, top: 156, below: false, arrow: 190 }],
    // Too close to the card's top: 8 px below the last line instead, arrow pointing up.
    ["flipped below", box(200, 80, 210, 100), box(290, 120, 300, 140), { left: 150, top: 148, below: true, arrow: 100 }],
    // Exactly 8 px of room above is still above.
    ["just enough room above", box(200, 102, 210, 120), box(290, 102, 300, 120), { left: 150, top: 58, below: false, arrow: 100 }],
  ];
  test.each(cases)("%s", (_name, first, last, expected) => {
    expect(placeToolbar(first, last, card, size)).toEqual(expected);
  });

  test("a toolbar wider than the card keeps its left edge 8 px inside", () => {
    const wide = placeToolbar(box(200, 200, 210, 220), box(210, 200, 220, 220), card, { width: 400, height: 36 });
    expect(wide.left).toBe(108);
  });
});

describe("menus and boxes stay 8 px inside the card", () => {
  const menu = { width: 180, height: 300 };
  const pointer: [string, number, number, number, { left: number; top: number }][] = [
    ["at the pointer", 150, 60, 208, { left: 150, top: 60 }],
    // The left edge never comes closer than 208 px to the card's right edge.
    ["room kept on the right for the table box", 300, 60, 208, { left: 192, top: 60 }],
    ["the image menu keeps 188 px", 300, 60, 188, { left: 212, top: 60 }],
    // Moved up when it would pass the card's bottom.
    ["moved up at the bottom", 150, 400, 208, { left: 150, top: 142 }],
    ["never above the card's top", 150, 20, 208, { left: 150, top: 58 }],
    ["never left of the card", 40, 60, 208, { left: 108, top: 60 }],
  ];
  test.each(pointer)("insert or image menu: %s", (_name, x, y, room, expected) => {
    expect(placeAtPointer(x, y, card, menu, room)).toEqual(expected);
  });

  const beside: [string, Box, { left: number; top: number }][] = [
    ["to the right of its item", box(110, 100, 200, 130), { left: 204, top: 100 }],
    ["flipped to the left when it would leave the card", box(250, 100, 390, 130), { left: 126, top: 100 }],
    ["moved up to stay above the bottom", box(110, 420, 200, 445), { left: 204, top: 322 }],
  ];
  test.each(beside)("table sub-menu: %s", (_name, item, expected) => {
    expect(placeBeside(item, card, { width: 120, height: 120 })).toEqual(expected);
  });

  test("a toolbar sub-menu opens centred under its button, clamped to the card", () => {
    expect(placeUnder(box(240, 100, 260, 128), card, { width: 100, height: 40 })).toEqual({ left: 200, top: 134 });
    expect(placeUnder(box(370, 100, 390, 128), card, { width: 100, height: 40 })).toEqual({ left: 292, top: 134 });
  });

  test("the link box is centred on the card", () => {
    expect(placeCentred(card, { width: 100, height: 40 })).toEqual({ left: 200, top: 230 });
  });
});

describe("footnote popover placement", () => {
  const cases: [string, Box, number, { left: number; top: number }][] = [
    ["8 px above the badge, its left edge 8 px left of it", box(300, 200, 312, 214), 1000, { left: 292, top: 132 }],
    ["below when above would come within 8 px of the window's top", box(300, 60, 312, 74), 1000, { left: 292, top: 82 }],
    ["never further right than the window width minus 268", box(900, 200, 912, 214), 1000, { left: 732, top: 132 }],
  ];
  test.each(cases)("%s", (_name, badge, windowWidth, expected) => {
    expect(placeFootnotePopover(badge, 60, windowWidth)).toEqual(expected);
  });
});

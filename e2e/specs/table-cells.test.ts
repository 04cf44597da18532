// Table cells in the real application: the column-resize handle on a hovered border and the shading
// of selected cells are drawn inside their cell, although cells are not positioned by default.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import type { App } from "../lib/app.ts";
import { launchOnDocument, textRect } from "../lib/editor.ts";
import { screenshot, until } from "../lib/page.ts";

const text = "# 表格\n\n| 甲列 | 乙列 |\n| --- | --- |\n| 一行甲 | 一行乙 |\n| 二行甲 | 二行乙 |\n\n表后一段。\n";

type Box = { left: number; top: number; right: number; bottom: number };

const cellBox = (app: App, label: string) =>
  app.browser.execute((label: string) => {
    const cell = [...document.querySelectorAll(".pm-editor td, .pm-editor th")].find((c) => c.textContent === label)!;
    const r = cell.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  }, label) as Promise<Box>;

const mouse = (app: App) => app.browser.action("pointer", { parameters: { pointerType: "mouse" } });

describe("table cells", () => {
  let app: App;
  before(async () => {
    app = await launchOnDocument({ "a.md": text }, "a.md", "一行甲");
  });
  after(async () => app?.close());

  it("shows the resize handle on the hovered column's border, as tall as each cell", async () => {
    const cell = await cellBox(app, "一行甲");
    const y = Math.round((cell.top + cell.bottom) / 2);
    await mouse(app).move({ x: Math.round(cell.right) - 10, y, origin: "viewport" }).move({ x: Math.round(cell.right) - 1, y, origin: "viewport" }).perform();
    await until(app, "the resize handle", () => app.browser.execute(() => document.querySelector(".column-resize-handle") !== null));
    const handles = await app.browser.execute(() =>
      [...document.querySelectorAll(".column-resize-handle")].map((handle) => {
        const box = (el: Element) => {
          const r = el.getBoundingClientRect();
          return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
        };
        return { handle: box(handle), cell: box(handle.closest("td, th")!), label: handle.closest("td, th")!.textContent };
      }),
    );
    await screenshot(app, "table-resize-handle");
    assert.deepEqual(handles.map((h) => h.label).sort(), ["一行甲", "二行甲", "甲列"].sort());
    // Each cell of the column draws its part of the border; placed against any other box a handle
    // would span the whole editor or sit at its edge.
    for (const { handle, cell } of handles) {
      assert.ok(Math.abs((handle.left + handle.right) / 2 - cell.right) <= 3, `handle ${JSON.stringify(handle)} is not on the border of ${JSON.stringify(cell)}`);
      assert.ok(Math.abs(handle.top - cell.top) <= 1 && Math.abs(handle.bottom - cell.bottom) <= 1, `handle ${JSON.stringify(handle)} does not span its cell ${JSON.stringify(cell)}`);
    }
  });

  it("shades exactly the cells of a dragged selection", async () => {
    const from = await textRect(app, "一行甲");
    const to = await textRect(app, "二行乙");
    await mouse(app)
      .move({ x: Math.round(from.left) + 2, y: Math.round((from.top + from.bottom) / 2), origin: "viewport" })
      .down({ button: 0 })
      .move({ x: Math.round(to.right) - 2, y: Math.round((to.top + to.bottom) / 2), origin: "viewport", duration: 200 })
      .up({ button: 0 })
      .perform();
    await until(app, "the selected cells", () => app.browser.execute(() => document.querySelectorAll(".selectedCell").length === 4));
    await screenshot(app, "table-selected-cells");
    // The shade is an absolutely placed layer of each selected cell: it must cover that cell only.
    const shades = await app.browser.execute(() =>
      [...document.querySelectorAll(".pm-editor td, .pm-editor th")].map((cell) => ({
        selected: cell.classList.contains("selectedCell"),
        containing: getComputedStyle(cell).position !== "static",
        shaded: getComputedStyle(cell, "::after").content !== "none",
      })),
    );
    assert.deepEqual(
      shades.map((s) => s.selected),
      [false, false, true, true, true, true],
    );
    for (const s of shades.filter((s) => s.selected)) assert.ok(s.containing && s.shaded, "a selected cell's shade is not held by the cell");
  });
});

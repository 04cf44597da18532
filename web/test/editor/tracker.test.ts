// @vitest-environment happy-dom
import { afterEach, describe, expect, test, vi } from "vitest";
import { EditorState, NodeSelection, TextSelection } from "prosemirror-state";
import { CellSelection } from "prosemirror-tables";
import { EditorView } from "prosemirror-view";
import { parseMarkdown } from "../../editor";
import { TOOLBAR_CLASS, TRACK_DELAY_MS, bubbleToolbar, bubbleToolbarKey, wantsToolbar } from "../../editor/toolbar/tracker";

describe("which selections want the toolbar", () => {
  const state = (markdown: string) => EditorState.create({ doc: parseMarkdown(markdown) });
  const cases: [string, string, (s: EditorState) => EditorState, boolean][] = [
    ["a text selection", "春风吹过", (s) => s.apply(s.tr.setSelection(TextSelection.create(s.doc, 1, 3))), true],
    ["a cursor", "春风吹过", (s) => s.apply(s.tr.setSelection(TextSelection.create(s.doc, 2))), false],
    ["a node selection", "春![](a.png)", (s) => s.apply(s.tr.setSelection(NodeSelection.create(s.doc, 2))), false],
    [
      "a cell selection",
      "| a | b |\n| --- | --- |",
      (s) => s.apply(s.tr.setSelection(CellSelection.create(s.doc, 2, 2 + s.doc.firstChild!.firstChild!.firstChild!.nodeSize))),
      false,
    ],
    ["starting in a code block", "```\ncode\n```\n\n春风", (s) => s.apply(s.tr.setSelection(TextSelection.create(s.doc, 2, 10))), false],
    ["ending in a footnote definition", '春[^1]\n\n<fn-def data-id="1">\n注释\n</fn-def>', (s) => s.apply(s.tr.setSelection(TextSelection.create(s.doc, 1, s.doc.content.size - 1))), false],
  ];
  test.each(cases)("%s", (_name, markdown, select, expected) => {
    expect(wantsToolbar(select(state(markdown)))).toBe(expected);
  });
});

describe("the tracker", () => {
  let view: EditorView | null = null;
  afterEach(() => {
    view?.destroy();
    view = null;
    document.body.innerHTML = "";
    vi.useRealTimers();
  });

  function setUp() {
    vi.useFakeTimers();
    const seen: boolean[] = [];
    const place = document.createElement("div");
    document.body.append(place);
    const state = EditorState.create({ doc: parseMarkdown("春风吹过田野"), plugins: [bubbleToolbar((_v, visible) => seen.push(visible))] });
    view = new EditorView(place, { state });
    view.focus();
    const select = (from: number, to: number) => view!.dispatch(view!.state.tr.setSelection(TextSelection.create(view!.state.doc, from, to)));
    const release = (target: EventTarget = view!.dom) => {
      target.dispatchEvent(new MouseEvent("mouseup", { bubbles: true }));
      vi.advanceTimersByTime(TRACK_DELAY_MS);
    };
    return { view, seen, select, release };
  }

  test("shows 10 ms after a mouse release over a selection, never for keyboard changes alone", () => {
    const { seen, select, release } = setUp();
    select(1, 3);
    expect(seen).toEqual([]);
    document.dispatchEvent(new MouseEvent("mouseup", { bubbles: true }));
    vi.advanceTimersByTime(TRACK_DELAY_MS - 1);
    expect(seen).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(seen).toEqual([true]);
    // The selection changes from the keyboard: the toolbar keeps its place until the next release.
    select(1, 5);
    expect(seen).toEqual([true]);
    select(2, 2);
    release();
    expect(seen).toEqual([true, false]);
  });

  test("a press in the editor hides it; losing the focus hides it unless the focus goes into the toolbar", () => {
    const { view, seen, select, release } = setUp();
    // ProseMirror's own press handling moves the DOM selection, which the test DOM cannot.
    const selection = document.getSelection() as Selection & { modify?: unknown };
    selection.modify ??= () => {};
    select(1, 3);
    release();
    view.dom.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    expect(seen).toEqual([true, false]);

    select(1, 3);
    release(document.body);
    const toolbar = document.createElement("div");
    toolbar.className = TOOLBAR_CLASS;
    const field = document.createElement("input");
    toolbar.append(field);
    document.body.append(toolbar);
    view.dom.dispatchEvent(new FocusEvent("blur", { relatedTarget: field }));
    expect(seen).toEqual([true, false, true]);
    // A release inside the toolbar (its link field) is no reason to look again.
    release(field);
    expect(seen).toEqual([true, false, true]);
    view.dom.dispatchEvent(new FocusEvent("blur", { relatedTarget: document.body }));
    expect(seen).toEqual([true, false, true, false]);
  });

  test("a read-only editor never shows it, and the tracker's end hides it", () => {
    const { view, seen, select, release } = setUp();
    select(1, 3);
    view.setProps({ editable: () => false });
    release();
    expect(seen).toEqual([]);
    view.setProps({ editable: () => true });
    release();
    expect(bubbleToolbarKey.get(view.state)).toBeDefined();
    view.destroy();
    expect(seen).toEqual([true, false]);
  });
});

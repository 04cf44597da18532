// @vitest-environment happy-dom
import { afterEach, expect, test } from "vitest";
import type { EditorView } from "prosemirror-view";
import { createEditorState, mountEditor, parseMarkdown } from "../../editor";

let view: EditorView | null = null;
afterEach(() => {
  view?.destroy();
  view = null;
  document.body.innerHTML = "";
});

// The web view's own undo and redo (its menu, or keys it handles itself) arrive as input events.
test.each<[string[], string]>([
  [["historyUndo"], "正文"],
  [["historyUndo", "historyRedo"], "新正文"],
])("the web view's %j reaches the editor's history", (inputTypes, text) => {
  const place = document.createElement("div");
  document.body.append(place);
  view = mountEditor(place, createEditorState(parseMarkdown("正文")), { resolveImageSrc: (s) => s });
  view.dispatch(view.state.tr.insertText("新", 1));
  for (const inputType of inputTypes) {
    const event = new InputEvent("beforeinput", { inputType, bubbles: true, cancelable: true });
    view.dom.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
  }
  expect(view.state.doc.textContent).toBe(text);
});

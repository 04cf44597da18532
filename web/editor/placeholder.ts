import { Plugin } from "prosemirror-state";
import { Decoration, DecorationSet } from "prosemirror-view";

export const PLACEHOLDER_TEXT = "Start writing...";

function placeholderWidget(): HTMLElement {
  const el = document.createElement("span");
  el.className = "pm-placeholder";
  el.contentEditable = "false";
  el.textContent = PLACEHOLDER_TEXT;
  return el;
}

/** The hint in an empty document: one empty text block and nothing else. Looks at the first child only. */
export function placeholderPlugin(): Plugin {
  return new Plugin({
    props: {
      decorations(state) {
        const { doc } = state;
        const only = doc.firstChild;
        if (doc.childCount !== 1 || !only?.isTextblock || only.content.size > 0) return null;
        return DecorationSet.create(doc, [Decoration.widget(1, placeholderWidget, { key: "placeholder", side: 1 })]);
      },
    },
  });
}

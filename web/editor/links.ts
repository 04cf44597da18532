// Links in the editor are text first: a plain click places the cursor, Ctrl-click opens the target
// through the host (which decides what it may open). The page never follows a link itself.
import { Plugin } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { documentSchema } from "./schema";

/** The target of the link under a clicked element, as the document holds it. */
function linkTargetAt(view: EditorView, target: EventTarget | null): string | null {
  const anchor = target instanceof Element ? target.closest("a") : null;
  if (!anchor || !view.dom.contains(anchor)) return null;
  const $pos = view.state.doc.resolve(view.posAtDOM(anchor, 0));
  const link = documentSchema.marks.link.isInSet($pos.nodeAfter?.marks ?? []);
  return link ? String(link.attrs.href) : null;
}

/** While Ctrl is held the editor carries `data-ctrl`, which shows links as clickable. */
function trackCtrl(view: EditorView): () => void {
  const set = (held: boolean) => {
    if (held !== view.dom.hasAttribute("data-ctrl")) view.dom.toggleAttribute("data-ctrl", held);
  };
  const onKey = (event: KeyboardEvent) => set(event.ctrlKey);
  const onBlur = () => set(false);
  window.addEventListener("keydown", onKey, true);
  window.addEventListener("keyup", onKey, true);
  window.addEventListener("blur", onBlur);
  return () => {
    window.removeEventListener("keydown", onKey, true);
    window.removeEventListener("keyup", onKey, true);
    window.removeEventListener("blur", onBlur);
  };
}

export function linkPlugin(openLink: (href: string) => void): Plugin {
  return new Plugin({
    view: (view) => ({ destroy: trackCtrl(view) }),
    props: {
      handleClick(view, _pos, event) {
        if (!event.ctrlKey) return false;
        const href = linkTargetAt(view, event.target);
        if (href === null) return false;
        openLink(href);
        return true;
      },
      handleDOMEvents: {
        click(_view, event) {
          if (event.target instanceof Element && event.target.closest("a")) event.preventDefault();
          return false;
        },
      },
    },
  });
}

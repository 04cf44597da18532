import type { EditorState, Transaction } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";

export interface Key {
  key: string;
  shift?: boolean;
  mod?: boolean;
}

/**
 * Presses a key on a state the way the view does: every plugin's key handler in order. Answers the
 * state afterwards and whether a handler took the key (an untaken key goes to the web view).
 */
export function press(state: EditorState, ...keys: (string | Key)[]): { state: EditorState; taken: boolean } {
  let taken = false;
  for (const k of keys) {
    const { key, shift = false, mod = false } = typeof k === "string" ? { key: k } : k;
    // Letters carry their key code, which the key map reads for shifted letters.
    const keyCode = /^[a-z]$/i.test(key) ? key.toUpperCase().charCodeAt(0) : 0;
    const event = { key, shiftKey: shift, ctrlKey: mod, metaKey: false, altKey: false, keyCode } as KeyboardEvent;
    const view = fakeView(state);
    taken = state.plugins.some((plugin) => plugin.props.handleKeyDown?.call(plugin, view, event));
    state = view.state;
  }
  return { state, taken };
}

/** A stand-in view over a state, enough for key and text-input handlers. */
export function fakeView(state: EditorState, composing = false) {
  const view = {
    state,
    composing,
    dispatch(tr: Transaction) {
      view.state = view.state.apply(tr);
    },
  };
  return view as typeof view & EditorView;
}

/**
 * Types text one character at a time as the view does: each plugin's text-input handler may take
 * the character, otherwise it is inserted with the marks the cursor carries.
 */
export function typeText(view: EditorView, text: string): void {
  for (const ch of text) {
    const { from, to } = view.state.selection;
    const taken = view.state.plugins.some((plugin) => plugin.props.handleTextInput?.call(plugin, view, from, to, ch, () => view.state.tr));
    if (!taken) view.dispatch(view.state.tr.insertText(ch));
  }
}

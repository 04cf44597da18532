import { useEffect, useRef, useState } from "react";
import { useVaultStore } from "../app/stores/vaultStore";
import { commitRename, returnToEditor } from "./actions";
import { renameBoxText, type RenameKind } from "./moves";
import { useRenameStore } from "./renameState";

interface Props {
  kind: RenameKind;
  path: string;
  name: string;
}

/** The in-place name editor. While it is mounted the watcher's refresh waits. */
export function RenameBox({ kind, path, name }: Props) {
  const [text, setText] = useState(() => renameBoxText(kind, name));
  const input = useRef<HTMLInputElement>(null);
  const done = useRef(false);

  useEffect(() => {
    useVaultStore.getState().setIsRenaming(true);
    input.current?.focus();
    input.current?.select();
    return () => useVaultStore.getState().setIsRenaming(false);
  }, []);

  /** `thenWrite`: left with the keyboard (Enter), which then goes back to the editor. */
  const commit = (thenWrite: boolean) => {
    if (done.current) return;
    done.current = true;
    void commitRename(kind, path, name, text, thenWrite);
  };
  const cancel = () => {
    done.current = true;
    useRenameStore.getState().stop();
    returnToEditor();
  };

  return (
    <input
      ref={input}
      className="sb-rename"
      value={text}
      spellCheck={false}
      onChange={(e) => setText(e.target.value)}
      onBlur={() => commit(false)}
      onClick={(e) => e.stopPropagation()}
      onMouseDown={(e) => e.stopPropagation()}
      onKeyDown={(e) => {
        // The box's keys belong to it alone: never the editor's or the page's shortcuts.
        e.stopPropagation();
        if (e.nativeEvent.isComposing) return;
        if (e.key === "Enter") {
          e.preventDefault();
          commit(true);
        } else if (e.key === "Escape") {
          e.preventDefault();
          cancel();
        }
      }}
    />
  );
}

import { useStore } from "zustand";
import { ImageDialog } from "../dialogs/ImageDialog";
import { LinkBox } from "../dialogs/LinkBox";
import { ImageMenu } from "../menus/ImageMenu";
import { InsertMenu } from "../menus/InsertMenu";
import { FootnotePopover } from "../nodeviews/FootnotePopover";
import { LanguagePicker } from "../nodeviews/LanguagePicker";
import { SelectionToolbar } from "../toolbar/SelectionToolbar";
import type { EditorUi } from "./editorUi";
import "./overlays.css";

/** Everything floating over one editor: the selection toolbar and at most one menu, box or dialog. */
export function EditorOverlays({ ui }: { ui: EditorUi }) {
  const toolbar = useStore(ui.store, (s) => s.toolbar);
  const overlay = useStore(ui.store, (s) => s.overlay);
  // Active states and node lookups follow the editor's state.
  useStore(ui.store, (s) => s.revision);
  if (ui.view.isDestroyed) return null;
  return (
    <>
      {toolbar && <SelectionToolbar ui={ui} anchor={toolbar} />}
      {overlay?.kind === "insertMenu" && <InsertMenu key={`${overlay.x},${overlay.y}`} ui={ui} x={overlay.x} y={overlay.y} />}
      {overlay?.kind === "imageMenu" && <ImageMenu key={`${overlay.x},${overlay.y}`} ui={ui} pos={overlay.pos} x={overlay.x} y={overlay.y} />}
      {overlay?.kind === "linkBox" && <LinkBox ui={ui} />}
      {overlay?.kind === "imageDialog" && <ImageDialog ui={ui} replacePos={overlay.replacePos} />}
      {overlay?.kind === "languagePicker" && <LanguagePicker key={overlay.pos} ui={ui} pos={overlay.pos} anchor={overlay.anchor} />}
      {overlay?.kind === "footnote" && <FootnotePopover key={overlay.pos} ui={ui} pos={overlay.pos} anchor={overlay.anchor} editing={overlay.editing} />}
    </>
  );
}

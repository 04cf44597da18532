import { useLayoutEffect, useRef, useState } from "react";
import type { EditorUi } from "../overlays/editorUi";
import { usePlacement } from "../overlays/floating";
import { FOOTNOTE_POPOVER_WIDTH, placeFootnotePopover, type Box } from "../menus/placement";
import { footnoteDefinition, setFootnoteText } from "./footnoteDefs";

function Editor({ ui, id, text }: { ui: EditorUi; id: string; text: string }) {
  const area = useRef<HTMLTextAreaElement>(null);
  const [value, setValue] = useState(text);
  const done = useRef(false);
  useLayoutEffect(() => {
    const el = area.current!;
    el.focus();
    el.setSelectionRange(el.value.length, el.value.length);
  }, []);
  // Leaving the field or Escape writes the text back, once.
  const finish = () => {
    if (done.current) return;
    done.current = true;
    const { view } = ui;
    const tr = setFootnoteText(view.state, id, area.current?.value ?? value);
    if (tr) view.dispatch(tr);
    ui.close(true);
  };
  return (
    <textarea
      ref={area}
      className="pm-input pm-footnote-editor"
      rows={3}
      value={value}
      placeholder="输入注脚内容…"
      onChange={(e) => setValue(e.target.value)}
      onBlur={finish}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.preventDefault();
          e.stopPropagation();
          finish();
        }
      }}
    />
  );
}

/** The text of a footnote over its badge: read on hover, edited after a click. */
export function FootnotePopover({ ui, pos, anchor, editing }: { ui: EditorUi; pos: number; anchor: Box; editing: boolean }) {
  const ref = useRef<HTMLDivElement>(null);
  const ref_ = ui.view.state.doc.nodeAt(pos);
  const id: string = ref_?.attrs.id ?? "";
  const text = footnoteDefinition(ui.view.state.doc, id)?.node.textContent ?? "";
  const style = usePlacement(ref, (size) => placeFootnotePopover(anchor, size.height, window.innerWidth), [anchor, editing]);
  if (ref_?.type.name !== "footnote_ref") return null;
  return (
    <div
      ref={ref}
      className={`pm-footnote-popover${editing ? " editing" : ""}`}
      style={{ ...style, width: FOOTNOTE_POPOVER_WIDTH }}
      onMouseEnter={() => ui.footnoteStay()}
      onMouseLeave={() => ui.footnoteLeave()}
      onContextMenu={(e) => e.preventDefault()}
    >
      {editing ? <Editor ui={ui} id={id} text={text} /> : <div className={`pm-footnote-text${text ? "" : " empty"}`}>{text || "（空注脚）"}</div>}
    </div>
  );
}

import { Link } from "lucide-react";
import { useLayoutEffect, useRef, useState } from "react";
import { useDismiss } from "../../app/chrome/overlay";
import { confirmLinkBox, linkAtSelection } from "../commands";
import { runCommand } from "../overlays/actions";
import type { EditorUi } from "../overlays/editorUi";
import { usePlacement } from "../overlays/floating";
import { placeCentred } from "../menus/placement";
import { AddressField } from "./AddressField";
import "./dialogs.css";

/** Ctrl+K or the insert menu's "链接": an address for the selection, or a new linked address. */
export function LinkBox({ ui }: { ui: EditorUi }) {
  const ref = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const [href, setHref] = useState<string>(() => linkAtSelection(ui.view.state)?.attrs.href ?? "");
  const cancel = () => ui.close(true);
  useDismiss(ref, cancel);
  const style = usePlacement(ref, (size) => placeCentred(ui.card(), size), [], ui.room());
  useLayoutEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);
  const confirm = () => {
    ui.close(true);
    runCommand(ui.view, confirmLinkBox(href));
  };
  return (
    <div ref={ref} className="pm-menu pm-link-box" style={style} role="dialog" aria-label="链接" onContextMenu={(e) => e.preventDefault()}>
      <div className="pm-link-box-row">
        <Link size={15} />
        <AddressField input={input} value={href} onChange={setHref} onConfirm={confirm} />
      </div>
      <div className="pm-link-box-actions">
        <button type="button" className="btn" onClick={cancel}>
          取消
        </button>
        <button type="button" className="btn primary" onClick={confirm}>
          确认
        </button>
      </div>
    </div>
  );
}

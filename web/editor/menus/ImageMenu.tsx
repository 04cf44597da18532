import { Check, Download, FolderOpen, Replace, Trash2 } from "lucide-react";
import { useRef } from "react";
import { useDismiss } from "../../app/chrome/overlay";
import { platform } from "../../app/platform";
import { deleteImage, setImageWidth } from "../commands";
import { documentSchema } from "../schema";
import { reason, runCommand, showError } from "../overlays/actions";
import type { EditorUi } from "../overlays/editorUi";
import { usePlacement } from "../overlays/floating";
import { imageFilePath, imageExtension, isWebImage } from "../nodeviews/imageSource";
import { placeAtPointer } from "./placement";

/** The image menu's left edge stays this far from the card's right edge. */
export const IMAGE_MENU_RIGHT_ROOM = 188;

export const IMAGE_WIDTHS: { label: string; width: string }[] = [
  { label: "自动", width: "auto" },
  { label: "25%", width: "25%" },
  { label: "50%", width: "50%" },
  { label: "75%", width: "75%" },
  { label: "100%", width: "100%" },
];

export function ImageMenu({ ui, pos, x, y }: { ui: EditorUi; pos: number; x: number; y: number }) {
  const ref = useRef<HTMLDivElement>(null);
  useDismiss(ref, () => ui.close(true));
  const style = usePlacement(ref, (size) => placeAtPointer(x, y, ui.card(), size, IMAGE_MENU_RIGHT_ROOM), [x, y], ui.room());
  const { view } = ui;
  const node = view.state.doc.nodeAt(pos);
  if (node?.type !== documentSchema.nodes.image) return null;
  const src: string = node.attrs.src;
  const web = isWebImage(src);
  const root = ui.host.vaultRoot();
  const local = !web && root !== null ? imageFilePath(root, src) : null;

  const act = (action: () => void) => () => {
    ui.close(true);
    action();
  };
  const reveal = async () => {
    try {
      await platform.shell.showInFolder(local!);
    } catch (err) {
      showError(`无法打开图片位置：${reason(err)}`);
    }
  };
  const saveAs = async () => {
    const extension = imageExtension(src);
    try {
      const dest = await platform.dialog.showImageSaveDialog(extension, `image.${extension}`);
      if (dest) await platform.shell.copyFile(local!, dest);
    } catch (err) {
      showError(`图片另存为失败：${reason(err)}`);
    }
  };

  return (
    <div
      ref={ref}
      className="pm-menu pm-image-menu"
      style={style}
      role="menu"
      onMouseDown={(e) => e.preventDefault()}
      onContextMenu={(e) => e.preventDefault()}
    >
      <button type="button" role="menuitem" className="pm-menu-item" onClick={() => ui.open({ kind: "imageDialog", replacePos: pos })}>
        <Replace size={15} />
        <span>替换图片</span>
      </button>
      <div className="pm-menu-group" role="group" aria-label="缩放">
        <div className="pm-menu-label">缩放</div>
        {IMAGE_WIDTHS.map(({ label, width }) => (
          <button key={width} type="button" role="menuitemradio" aria-checked={node.attrs.width === width} className="pm-menu-item" onClick={act(() => runCommand(view, setImageWidth(pos, width)))}>
            <span className="pm-menu-check-slot">{node.attrs.width === width && <Check size={14} />}</span>
            <span>{label}</span>
          </button>
        ))}
      </div>
      <div className="pm-menu-divider" />
      {local !== null && (
        <button type="button" role="menuitem" className="pm-menu-item" onClick={act(() => void reveal())}>
          <FolderOpen size={15} />
          <span>打开图片位置</span>
        </button>
      )}
      {/* The host cannot download web images yet, so only local ones can be saved. */}
      <button type="button" role="menuitem" className="pm-menu-item" disabled={local === null} onClick={act(() => void saveAs())}>
        <Download size={15} />
        <span>图片另存为</span>
      </button>
      <button type="button" role="menuitem" className="pm-menu-item danger" onClick={act(() => runCommand(view, deleteImage(pos)))}>
        <Trash2 size={15} />
        <span>删除图片</span>
      </button>
    </div>
  );
}

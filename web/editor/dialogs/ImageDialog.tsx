import { ImageUp } from "lucide-react";
import { useEffect, useRef, useState, type DragEvent } from "react";
import { createPortal } from "react-dom";
import { platform } from "../../app/platform";
import { insertOrReplaceImage } from "../commands";
import { reason, runCommand, showError } from "../overlays/actions";
import type { EditorUi } from "../overlays/editorUi";
import "./dialogs.css";

/** How long after the last keystroke an address is tried as a picture. */
export const URL_TEST_DELAY_MS = 600;
/** The dialog's fade-out when it closes. */
export const DIALOG_FADE_MS = 160;

type Tab = "local" | "url";
type UrlTest = "idle" | "loading" | "ok" | "failed";

interface Chosen {
  file: File;
  preview: string;
}

function readAsDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(file);
  });
}

/** Tries an address as a picture; a newer address makes the older answer irrelevant. */
function useUrlTest(url: string): UrlTest {
  const [result, setResult] = useState<UrlTest>("idle");
  useEffect(() => {
    const address = url.trim();
    if (!address) {
      setResult("idle");
      return;
    }
    setResult("loading");
    let current = true;
    const probe = new Image();
    const timer = setTimeout(() => {
      probe.onload = () => current && setResult("ok");
      probe.onerror = () => current && setResult("failed");
      probe.src = address;
    }, URL_TEST_DELAY_MS);
    return () => {
      current = false;
      clearTimeout(timer);
      probe.onload = probe.onerror = null;
    };
  }, [url]);
  return result;
}

/** Inserts an image at the selection, or (with `replacePos`) gives the image there a new source. */
export function ImageDialog({ ui, replacePos }: { ui: EditorUi; replacePos: number | null }) {
  const [closing, setClosing] = useState(false);
  const [tab, setTab] = useState<Tab>("local");
  const [chosen, setChosen] = useState<Chosen | null>(null);
  const [dragging, setDragging] = useState(false);
  const [uploading, setUploading] = useState(false);
  const [url, setUrl] = useState("");
  const urlTest = useUrlTest(url);
  const picker = useRef<HTMLInputElement>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const close = () => {
    if (closeTimer.current) return;
    setClosing(true);
    closeTimer.current = setTimeout(() => ui.close(true), DIALOG_FADE_MS);
  };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") close();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });
  useEffect(() => () => clearTimeout(closeTimer.current ?? undefined), []);

  const choose = async (file: File | undefined) => {
    if (!file || !file.type.startsWith("image/")) return;
    try {
      setChosen({ file, preview: await readAsDataUrl(file) });
    } catch (err) {
      showError(`无法读取图片：${reason(err)}`);
    }
  };
  const dropped = (e: DragEvent) => {
    e.preventDefault();
    setDragging(false);
    void choose([...e.dataTransfer.files].find((f) => f.type.startsWith("image/")));
  };

  const place = (src: string) => {
    runCommand(ui.view, insertOrReplaceImage({ src }, replacePos));
    close();
  };
  const upload = async () => {
    const root = ui.host.vaultRoot();
    if (!chosen || root === null) return;
    setUploading(true);
    try {
      const bytes = new Uint8Array(await chosen.file.arrayBuffer());
      place(await platform.fs.saveImageToVault(root, chosen.file.name, bytes));
    } catch (err) {
      showError(`图片上传失败：${reason(err)}`);
    } finally {
      setUploading(false);
    }
  };
  const ready = tab === "local" ? chosen !== null && !uploading : urlTest === "ok";
  const confirm = () => {
    if (!ready) return;
    if (tab === "local") void upload();
    else place(url.trim());
  };

  return createPortal(
    <div
      className={`dialog-overlay pm-image-dialog-overlay${closing ? " closing" : ""}`}
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) close();
      }}
      onContextMenu={(e) => e.preventDefault()}
    >
      <div className="dialog-card pm-image-dialog" role="dialog" aria-modal="true" aria-label={replacePos === null ? "插入图片" : "替换图片"}>
        <div className="pm-tabs" role="tablist">
          {(["local", "url"] as const).map((t) => (
            <button key={t} type="button" role="tab" aria-selected={tab === t} className={`pm-tab${tab === t ? " active" : ""}`} onClick={() => setTab(t)}>
              {t === "local" ? "本地文件" : "图片 URL"}
            </button>
          ))}
        </div>
        <input ref={picker} type="file" accept="image/*" hidden onChange={(e) => void choose(e.target.files?.[0])} />
        {tab === "local" ? (
          chosen ? (
            <div className="pm-image-chosen">
              <img className="pm-image-thumb" src={chosen.preview} alt="" />
              <div className="pm-image-chosen-name">{chosen.file.name}</div>
              <button type="button" className="btn" onClick={() => picker.current?.click()}>
                重新选择
              </button>
            </div>
          ) : (
            <div
              className={`pm-drop-zone${dragging ? " dragging" : ""}`}
              role="button"
              tabIndex={0}
              onClick={() => picker.current?.click()}
              onDragOver={(e) => {
                e.preventDefault();
                setDragging(true);
              }}
              onDragLeave={() => setDragging(false)}
              onDrop={dropped}
            >
              <ImageUp size={28} strokeWidth={1.4} />
              <div>拖拽图片到此处</div>
              <div>或点击选择文件</div>
              <div className="pm-drop-hint">PNG、JPG、GIF、WebP、SVG</div>
            </div>
          )
        ) : (
          <div className="pm-image-url">
            <label className="pm-field">
              <span>图片地址</span>
              <input
                className="pm-input"
                value={url}
                placeholder="https://example.com/image.png"
                spellCheck={false}
                autoFocus
                onChange={(e) => setUrl(e.target.value)}
                onKeyDown={(e) => {
                  if (e.key === "Enter") confirm();
                }}
              />
            </label>
            {urlTest === "ok" && <img className="pm-image-thumb" src={url.trim()} alt="" />}
            {urlTest === "failed" && <div className="pm-image-error">无法加载该图片，请检查地址</div>}
          </div>
        )}
        <div className="dialog-actions">
          <button type="button" className="btn" onClick={close}>
            取消
          </button>
          <button type="button" className="btn primary" disabled={!ready} onClick={confirm}>
            {uploading ? "上传中…" : replacePos === null ? "插入" : "替换"}
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}

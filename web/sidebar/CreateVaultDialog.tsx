import { FolderOpen } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { failureMessage } from "../app/failures";
import { platform } from "../app/platform";
import { createVault } from "./actions";
import { useOpenOnNextFrame } from "./chrome";

/** "创建新书架": a new folder under a chosen parent, registered and opened. */
export function CreateVaultDialog({ onClose }: { onClose(): void }) {
  const [name, setName] = useState("");
  const [parent, setParent] = useState("");
  const open = useOpenOnNextFrame();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const nameInput = useRef<HTMLInputElement>(null);
  const ready = name.trim() !== "" && parent !== "" && !busy;

  useEffect(() => {
    nameInput.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);

  const pick = async () => {
    try {
      const chosen = await platform.dialog.pickFolder();
      if (chosen) setParent(chosen);
    } catch (err) {
      console.error("folder picker failed", err);
      setError(failureMessage("选择文件夹", err));
    }
  };

  const create = async () => {
    if (!ready) return;
    setBusy(true);
    setError(null);
    const failure = await createVault(parent, name);
    setBusy(false);
    if (failure === null) onClose();
    else setError(failure);
  };

  return createPortal(
    <div className={`dialog-overlay${open ? " open" : ""}`} onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="dialog-card sb-create" role="dialog" aria-modal="true" aria-label="创建新书架">
        <div className="dialog-title">创建新书架</div>
        <label>
          书架名称
          <input
            ref={nameInput}
            value={name}
            placeholder="例如：我的笔记"
            onChange={(e) => setName(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter" && !e.nativeEvent.isComposing) void create();
            }}
          />
        </label>
        <label>
          位置
          <span className="sb-dialog-row">
            <input readOnly value={parent} placeholder="选择父文件夹..." />
            <button type="button" aria-label="选择父文件夹" onClick={() => void pick()}>
              <FolderOpen size={15} />
            </button>
          </span>
        </label>
        {error && (
          <div className="sb-dialog-error" role="alert">
            {error}
          </div>
        )}
        <div className="dialog-actions">
          <button type="button" className="btn" onClick={onClose}>
            取消
          </button>
          <button type="button" className="btn primary" disabled={!ready} onClick={() => void create()}>
            创建
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}

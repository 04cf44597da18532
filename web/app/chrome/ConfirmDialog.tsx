import { useEffect, useRef, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { useOpenOnNextFrame } from "./overlay";

export interface ConfirmDialogProps {
  title: string;
  children?: ReactNode;
  confirmLabel: string;
  cancelLabel: string;
  /** Styles the confirm button as destructive; it takes the focus either way. */
  danger?: boolean;
  onConfirm: () => void;
  onCancel: () => void;
}

/** The pattern every modal dialog of the page follows: overlay, centred card, Escape cancels. */
export function ConfirmDialog({ title, children, confirmLabel, cancelLabel, danger, onConfirm, onCancel }: ConfirmDialogProps) {
  const open = useOpenOnNextFrame();
  const confirmRef = useRef<HTMLButtonElement>(null);
  const cancel = useRef(onCancel);
  cancel.current = onCancel;
  // Focus once, on opening: a re-render of the owner must not move the focus the writer chose back
  // onto the destructive button, where Enter would confirm.
  useEffect(() => {
    confirmRef.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") cancel.current();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
  return createPortal(
    <div
      className={`dialog-overlay${open ? " open" : ""}`}
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onCancel();
      }}
      onContextMenu={(e) => e.preventDefault()}
    >
      <div className="dialog-card" role="dialog" aria-modal="true" aria-label={title}>
        <div className="dialog-title">{title}</div>
        {children && <div className="dialog-body">{children}</div>}
        <div className="dialog-actions">
          <button type="button" className="btn" onClick={onCancel}>
            {cancelLabel}
          </button>
          <button ref={confirmRef} type="button" className={`btn primary${danger ? " danger" : ""}`} onClick={onConfirm}>
            {confirmLabel}
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}

import { useRef, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { useDismiss, useOpenOnNextFrame } from "./overlay";

export interface MenuItem {
  label: string;
  icon?: ReactNode;
  action: () => void;
  danger?: boolean;
}

export type MenuEntry = MenuItem | "divider";

export function ContextMenu({ x, y, items, onClose }: { x: number; y: number; items: MenuEntry[]; onClose: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  const open = useOpenOnNextFrame();
  useDismiss(ref, onClose);
  return createPortal(
    <div
      ref={ref}
      className={`context-menu${open ? " open" : ""}`}
      style={{ left: x, top: y }}
      role="menu"
      onContextMenu={(e) => e.preventDefault()}
    >
      {items.map((item, i) =>
        item === "divider" ? (
          <div key={i} className="context-menu-divider" />
        ) : (
          <button
            key={i}
            type="button"
            role="menuitem"
            className={`context-menu-item${item.danger ? " danger" : ""}`}
            onClick={() => {
              item.action();
              onClose();
            }}
          >
            {item.icon && <span className="context-menu-icon">{item.icon}</span>}
            {item.label}
          </button>
        ),
      )}
    </div>,
    document.body,
  );
}

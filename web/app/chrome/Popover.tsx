import { useLayoutEffect, useRef, useState, type ReactNode, type RefObject } from "react";
import { createPortal } from "react-dom";
import { useDismiss } from "./overlay";

/** A popover centred 8 px above its button; closes on Escape or a press outside it and the button. */
export function Popover({ anchor, onClose, children }: { anchor: RefObject<HTMLElement | null>; onClose: () => void; children: ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);
  const [pos, setPos] = useState<{ left: number; bottom: number } | null>(null);
  useLayoutEffect(() => {
    const box = anchor.current?.getBoundingClientRect();
    if (box) setPos({ left: box.left + box.width / 2, bottom: window.innerHeight - box.top + 8 });
  }, [anchor]);
  useDismiss(ref, onClose, anchor);
  return createPortal(
    <div
      ref={ref}
      className="popover"
      style={pos ?? { visibility: "hidden" }}
      onMouseDown={(e) => e.stopPropagation()}
      onContextMenu={(e) => e.preventDefault()}
    >
      {children}
    </div>,
    document.body,
  );
}

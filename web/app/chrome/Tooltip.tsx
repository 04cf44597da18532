import { useState, type ReactNode } from "react";
import { createPortal } from "react-dom";

export type TooltipPlacement = "bottom" | "top" | "right";

const OFFSET = 7;

/** Where the tip sits for a trigger box; the tip is then shifted by its own size through CSS. */
export function tooltipPosition(box: DOMRect, placement: TooltipPlacement): { left: number; top: number } {
  switch (placement) {
    case "top":
      return { left: box.left + box.width / 2, top: box.top - OFFSET };
    case "right":
      return { left: box.right + OFFSET, top: box.top + box.height / 2 };
    default:
      return { left: box.left + box.width / 2, top: box.bottom + OFFSET };
  }
}

export function Tooltip({ text, placement = "bottom", children }: { text: string; placement?: TooltipPlacement; children: ReactNode }) {
  const [at, setAt] = useState<{ left: number; top: number } | null>(null);
  return (
    <span
      className="tooltip-anchor"
      onMouseEnter={(e) => setAt(tooltipPosition(e.currentTarget.getBoundingClientRect(), placement))}
      onMouseLeave={() => setAt(null)}
      onMouseDown={() => setAt(null)}
    >
      {children}
      {at &&
        createPortal(
          <div className={`tooltip tooltip-${placement}`} style={at} role="tooltip">
            {text}
          </div>,
          document.body,
        )}
    </span>
  );
}

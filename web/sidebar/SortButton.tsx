import { ArrowUpDown, Check } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { useLayoutStore } from "../app/stores/layoutStore";
import { Tooltip, useDismiss } from "./chrome";
import type { SortDir } from "./sorting";

export interface SortChoice<F extends string> {
  field: F;
  dir: SortDir;
}

interface Props<F extends string> {
  fields: readonly { field: F; label: string }[];
  value: SortChoice<F>;
  onChange(next: SortChoice<F>): void;
}

const DIRS: readonly { dir: SortDir; label: string }[] = [
  { dir: "asc", label: "升序" },
  { dir: "desc", label: "降序" },
];

/** The "排序" button with its popover of fields and directions; every choice closes it. */
export function SortButton<F extends string>({ fields, value, onChange }: Props<F>) {
  const [at, setAt] = useState<{ x: number; y: number } | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const close = useCallback(() => setAt(null), []);

  // Leaving the tab closes it too.
  const tab = useLayoutStore((s) => s.sidebarTab);
  useEffect(close, [tab, close]);

  const choose = (next: SortChoice<F>) => {
    onChange(next);
    close();
  };

  return (
    <>
      <Tooltip text="排序">
        <button
          ref={button}
          className="sb-icon-btn"
          aria-label="排序"
          onClick={(e) => {
            e.stopPropagation();
            if (at) return close();
            const box = e.currentTarget.getBoundingClientRect();
            setAt({ x: box.right, y: box.bottom + 4 });
          }}
        >
          <ArrowUpDown size={14} />
        </button>
      </Tooltip>
      {at &&
        createPortal(
          <SortPopover anchor={button} onClose={close} at={at}>
            {fields.map((f) => (
              <button key={f.field} role="menuitemradio" aria-checked={value.field === f.field} onClick={() => choose({ ...value, field: f.field })}>
                <span className="sb-check">{value.field === f.field && <Check size={13} />}</span>
                {f.label}
              </button>
            ))}
            <div className="sb-divider" />
            {DIRS.map((d) => (
              <button key={d.dir} role="menuitemradio" aria-checked={value.dir === d.dir} onClick={() => choose({ ...value, dir: d.dir })}>
                <span className="sb-check">{value.dir === d.dir && <Check size={13} />}</span>
                {d.label}
              </button>
            ))}
          </SortPopover>,
          document.body,
        )}
    </>
  );
}

/** Mounted only while open, so the press-outside and Escape listeners live exactly as long. */
function SortPopover({ anchor, at, onClose, children }: { anchor: React.RefObject<HTMLElement | null>; at: { x: number; y: number }; onClose(): void; children: React.ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);
  useDismiss(ref, onClose, anchor);
  return (
    <div ref={ref} className="sb-popover" style={{ left: at.x, top: at.y }} role="menu">
      {children}
    </div>
  );
}

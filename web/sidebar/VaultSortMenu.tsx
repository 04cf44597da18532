import { ArrowUpDown, Check } from "lucide-react";
import { useCallback, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { useDisplayStore } from "../app/stores/displayStore";
import type { DisplaySettings } from "../app/types";
import { useDismiss } from "./chrome";

const CHOICES: readonly { value: DisplaySettings["vaultSort"]; label: string }[] = [
  { value: "recent", label: "最近打开" },
  { value: "name", label: "名称" },
  { value: "added", label: "添加时间" },
];

/** The title bar's "排序" menu for the welcome page's vault list. */
export function VaultSortMenu() {
  const current = useDisplayStore((s) => s.vaultSort);
  const [at, setAt] = useState<{ left: number; top: number } | null>(null);
  const open = at !== null;
  const button = useRef<HTMLButtonElement>(null);
  const close = useCallback(() => setAt(null), []);

  const toggle = (e: React.MouseEvent<HTMLButtonElement>) => {
    const box = e.currentTarget.getBoundingClientRect();
    setAt(open ? null : { left: box.left, top: box.bottom + 4 });
  };

  return (
    <div className="wl-sort">
      <button ref={button} type="button" className="title-btn" onClick={toggle}>
        <ArrowUpDown size={15} />
        <span>排序</span>
      </button>
      {at &&
        createPortal(
          <SortMenuList anchor={button} onClose={close} at={at}>
            {CHOICES.map((c) => (
              <button
                key={c.value}
                role="menuitemradio"
                aria-checked={current === c.value}
                onClick={() => {
                  useDisplayStore.getState().setVaultSort(c.value);
                  close();
                }}
              >
                <span className="sb-check">{current === c.value && <Check size={13} />}</span>
                {c.label}
              </button>
            ))}
          </SortMenuList>,
          document.body,
        )}
    </div>
  );
}

interface ListProps {
  anchor: React.RefObject<HTMLElement | null>;
  at: { left: number; top: number };
  onClose(): void;
  children: React.ReactNode;
}

function SortMenuList({ anchor, at, onClose, children }: ListProps) {
  const ref = useRef<HTMLDivElement>(null);
  useDismiss(ref, onClose, anchor);
  return (
    <div ref={ref} className="sb-popover wl-sort-menu" style={at} role="menu">
      {children}
    </div>
  );
}

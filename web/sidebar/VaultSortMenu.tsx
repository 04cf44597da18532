import { ArrowUpDown, Check } from "lucide-react";
import { useCallback, useRef, useState } from "react";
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
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const close = useCallback(() => setOpen(false), []);

  return (
    <div className="wl-sort">
      <button ref={button} className="tb-btn" onClick={() => setOpen(!open)}>
        <ArrowUpDown size={14} /> 排序
      </button>
      {open && (
        <SortMenuList anchor={button} onClose={close}>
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
        </SortMenuList>
      )}
    </div>
  );
}

function SortMenuList({ anchor, onClose, children }: { anchor: React.RefObject<HTMLElement | null>; onClose(): void; children: React.ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);
  useDismiss(ref, onClose, anchor);
  return (
    <div ref={ref} className="sb-popover wl-sort-menu" role="menu">
      {children}
    </div>
  );
}

import { Clock, FolderOpen, ListTree, Maximize2 } from "lucide-react";
import { useRef, type ReactNode } from "react";
import { useLayoutStore, type SidebarTab } from "../stores/layoutStore";
import { useVaultStore } from "../stores/vaultStore";
import { Tooltip } from "./Tooltip";

export const LONG_PRESS_MS = 500;

function TabButton({ tab, label, icon }: { tab: SidebarTab; label: string; icon: ReactNode }) {
  const folderSelected = useVaultStore((s) => s.selectedFolder !== null);
  const active = useLayoutStore(
    (s) => !s.focusMode && s.sidebarTab === tab && (tab === "files" ? s.treeOpen || folderSelected : s.paneOpen),
  );
  return (
    <Tooltip text={label} placement="right">
      <button
        type="button"
        className={`rail-btn${active ? " active" : ""}`}
        aria-label={label}
        onClick={() => useLayoutStore.getState().selectView(tab)}
      >
        {icon}
      </button>
    </Tooltip>
  );
}

/** A short press toggles focus mode; holding for 500 ms shows everything and swallows the click. */
function FocusButton() {
  const focusMode = useLayoutStore((s) => s.focusMode);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const swallowClick = useRef(false);
  const cancel = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
  };
  return (
    <Tooltip text="专注模式（短按收起/还原 · 长按全显）" placement="right">
      <button
        type="button"
        className={`rail-btn${focusMode ? " active" : ""}`}
        aria-label="专注模式"
        onMouseDown={(e) => {
          if (e.button !== 0) return;
          swallowClick.current = false;
          cancel();
          timer.current = setTimeout(() => {
            timer.current = null;
            swallowClick.current = true;
            useLayoutStore.getState().forceFullView();
          }, LONG_PRESS_MS);
        }}
        onMouseUp={cancel}
        onMouseLeave={cancel}
        onClick={() => {
          if (swallowClick.current) {
            swallowClick.current = false;
            return;
          }
          useLayoutStore.getState().toggleFocus();
        }}
      >
        <Maximize2 size={17} />
      </button>
    </Tooltip>
  );
}

export function Rail() {
  const loose = useVaultStore((s) => s.current?.kind === "loose");
  return (
    <nav className="rail" onContextMenu={(e) => e.preventDefault()}>
      <TabButton tab="files" label="书架" icon={<FolderOpen size={18} />} />
      <TabButton tab="outline" label="大纲" icon={<ListTree size={18} />} />
      {!loose && <TabButton tab="recent" label="历史记录" icon={<Clock size={18} />} />}
      <div className="rail-spacer" />
      <FocusButton />
    </nav>
  );
}

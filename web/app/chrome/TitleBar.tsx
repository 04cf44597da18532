import { Copy, Minus, Settings, Square, X } from "lucide-react";
import { useEffect, useState, type MouseEvent } from "react";
import { useAppDialogs } from "../appDialogs";
import { reportFailure } from "../failures";
import { platform } from "../platform";
import { pathSegments, relativePath } from "../paths";
import { leaveVault } from "../session";
import { VaultSortMenuSlot } from "../slots";
import { useLayoutStore } from "../stores/layoutStore";
import { usePanelStore } from "../stores/panelStore";
import { useVaultStore } from "../stores/vaultStore";
import { Tooltip } from "./Tooltip";

function Breadcrumb() {
  const vault = useVaultStore((s) => s.current);
  const active = usePanelStore((s) => s.activeFile);
  if (!vault) return null;
  const segments = active ? pathSegments(relativePath(vault.path, active.path)) : [];
  return (
    <div className="breadcrumb">
      <span className="breadcrumb-vault">{vault.name}</span>
      {segments.map((segment, i) => {
        const last = i === segments.length - 1;
        return (
          <span key={i} className="breadcrumb-part">
            <span className="breadcrumb-sep">/</span>
            {last ? (
              <strong className="breadcrumb-file">
                {segment}
                {active?.isDirty && <span className="dirty-dot">·</span>}
                {active?.readonly && <span className="readonly-mark"> 只读预览</span>}
              </strong>
            ) : (
              segment
            )}
          </span>
        );
      })}
    </div>
  );
}

const toggleMaximize = () => void platform.window.toggleMaximize().catch((err) => reportFailure("最大化", err));

function WindowButtons() {
  const [maximized, setMaximized] = useState(false);
  useEffect(() => {
    let live = true;
    const read = () =>
      platform.window
        .isMaximized()
        .then((m) => live && setMaximized(Boolean(m)))
        .catch(() => {});
    read();
    const off = platform.window.onResized(read);
    return () => {
      live = false;
      void off.then((unlisten) => unlisten());
    };
  }, []);
  const maxLabel = maximized ? "还原" : "最大化";
  return (
    <div className="window-buttons">
      <Tooltip text="最小化">
        <button
          type="button"
          className="window-btn"
          aria-label="最小化"
          onClick={() => void platform.window.minimize().catch((err) => reportFailure("最小化", err))}
        >
          <Minus size={14} />
        </button>
      </Tooltip>
      <Tooltip text={maxLabel}>
        <button type="button" className="window-btn" aria-label={maxLabel} onClick={toggleMaximize}>
          {maximized ? <Copy size={12} /> : <Square size={12} />}
        </button>
      </Tooltip>
      <Tooltip text="关闭">
        <button
          type="button"
          className="window-btn close"
          aria-label="关闭"
          // Taking the focus from the editor first lets its blur rule save a dirty document.
          onMouseDown={() => (document.activeElement as HTMLElement | null)?.blur()}
          onClick={() => void platform.window.close().catch((err) => reportFailure("关闭窗口", err))}
        >
          <X size={14} />
        </button>
      </Tooltip>
    </div>
  );
}

/** How far the pointer travels with the button held before a press on the bar moves the window. */
export const DRAG_THRESHOLD_PX = 4;

/**
 * Presses on the bar itself (not on its controls) move the window once the pointer travels; a double
 * press toggles maximise. Handed to the window manager at the press itself, the move would take the
 * release and, under some window managers, the second press of a double click as well.
 */
function onBarMouseDown(e: MouseEvent<HTMLElement>) {
  if (e.button !== 0 || (e.target as HTMLElement).closest("button, input, select, a, [data-no-drag]")) return;
  e.preventDefault();
  if (e.detail === 2) return toggleMaximize();
  const start = { x: e.screenX, y: e.screenY };
  const end = () => {
    window.removeEventListener("mousemove", onMove, true);
    window.removeEventListener("mouseup", end, true);
  };
  const onMove = (m: globalThis.MouseEvent) => {
    if ((m.buttons & 1) === 0) return end();
    if (Math.hypot(m.screenX - start.x, m.screenY - start.y) < DRAG_THRESHOLD_PX) return;
    end();
    void platform.window.startDrag().catch((err) => reportFailure("移动窗口", err));
  };
  window.addEventListener("mousemove", onMove, true);
  window.addEventListener("mouseup", end, true);
}

export function TitleBar() {
  const vault = useVaultStore((s) => s.current);
  const active = usePanelStore((s) => s.activeFile);
  const rightPanelOpen = useLayoutStore((s) => s.rightPanelOpen);
  return (
    <header className="titlebar" onMouseDown={onBarMouseDown} onContextMenu={(e) => e.preventDefault()}>
      <div className="titlebar-left">
        <Tooltip text="设置">
          <button type="button" className="title-btn" onClick={() => useAppDialogs.getState().setSettingsOpen(true)}>
            <Settings size={15} />
            <span>设置</span>
          </button>
        </Tooltip>
        {!vault && <VaultSortMenuSlot />}
      </div>
      <Breadcrumb />
      <div className="titlebar-right">
        {vault && active && (
          <button type="button" className="title-btn" onClick={() => useLayoutStore.getState().openExport()}>
            导出
          </button>
        )}
        {vault && (
          <button type="button" className="title-btn" onClick={leaveVault}>
            书架
          </button>
        )}
        {vault && (
          <button
            type="button"
            className={`title-btn${rightPanelOpen ? " active" : ""}`}
            onClick={() => useLayoutStore.getState().toggleRightPanel()}
          >
            搜索
          </button>
        )}
        <WindowButtons />
      </div>
    </header>
  );
}

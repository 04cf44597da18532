// The settings dialog of the title bar's "设置". The component lives as long as the window, so the
// bridge section reads the bridge's state once, when the window is first drawn, and the dialog opens
// again on the tab last shown; while closed it draws nothing.
import { useEffect, useState, type MouseEvent as ReactMouseEvent } from "react";
import { createPortal } from "react-dom";
import { useAfterNextPaint } from "../app/afterPaint";
import { useAppDialogs } from "../app/appDialogs";
import { AboutTab } from "./AboutTab";
import { AppearanceTab } from "./AppearanceTab";
import { BridgeSection } from "./BridgeSection";
import { useBridgeStore } from "./bridgeStore";
import { EditorTab } from "./EditorTab";
import { SERIF_FAMILY, attachFaceStylesheet } from "./fonts";
import { LicenseDialog } from "./LicenseDialog";
import { ShortcutsTab } from "./ShortcutsTab";
import "./settings.css";

type TabKey = "appearance" | "editor" | "shortcuts" | "advanced" | "about";

const TABS: { key: TabKey; label: string }[] = [
  { key: "appearance", label: "外观" },
  { key: "editor", label: "编辑器" },
  { key: "shortcuts", label: "快捷键" },
  { key: "advanced", label: "高级" },
  { key: "about", label: "关于" },
];

/**
 * A press on plain text or empty space takes the focus from a field, as elsewhere in a browser: the
 * page is unselectable, and WebKit then leaves the focus where it was (the port commits on blur).
 */
function releaseFocus(e: ReactMouseEvent) {
  if ((e.target as HTMLElement).closest("input, textarea, select, button, [tabindex]")) return;
  (document.activeElement as HTMLElement | null)?.blur?.();
}

export function SettingsDialog() {
  const shown = useAppDialogs((s) => s.settingsOpen);
  const [tab, setTab] = useState<TabKey>("appearance");
  const [licensesOpen, setLicensesOpen] = useState(false);
  const close = () => {
    setLicensesOpen(false);
    useAppDialogs.getState().setSettingsOpen(false);
  };

  useEffect(() => void useBridgeStore.getState().load(), []);
  // The serif face of the welcome heading, the vault avatars and the product name, declared once
  // the window is drawn so that start-up does not wait for it.
  useAfterNextPaint(() => void attachFaceStylesheet(SERIF_FAMILY));
  useEffect(() => {
    if (!shown) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") close();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [shown]);

  if (!shown) return null;
  return createPortal(
    <div
      // It appears through a CSS animation, not a class set on the next frame: it must show even
      // when no animation frame comes.
      className="dialog-overlay settings-overlay"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) close();
      }}
      onContextMenu={(e) => e.preventDefault()}
    >
      <div className="dialog-card settings-dialog" role="dialog" aria-modal="true" aria-label="设置" onMouseDown={releaseFocus}>
        <nav className="settings-tabs" role="tablist" aria-label="设置">
          {TABS.map((t) => (
            <button
              key={t.key}
              type="button"
              role="tab"
              aria-selected={tab === t.key}
              className={`settings-tab-btn${tab === t.key ? " active" : ""}`}
              onClick={() => setTab(t.key)}
            >
              {t.label}
            </button>
          ))}
        </nav>
        <div className="settings-content" role="tabpanel" aria-label={TABS.find((t) => t.key === tab)!.label}>
          {tab === "appearance" && <AppearanceTab />}
          {tab === "editor" && <EditorTab />}
          {tab === "shortcuts" && <ShortcutsTab />}
          {tab === "advanced" && <BridgeSection />}
          {tab === "about" && <AboutTab onShowLicenses={() => setLicensesOpen(true)} />}
        </div>
      </div>
      {licensesOpen && <LicenseDialog onClose={() => setLicensesOpen(false)} />}
    </div>,
    document.body,
  );
}

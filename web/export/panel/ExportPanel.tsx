// The export panel: a modal dialog with the sections on the left, the chosen section's cards,
// settings and preview, and a footer with the message and the action.
import { Check, FileText, FileType, Globe, GalleryVertical, Images, MessageSquareText, Newspaper, X } from "lucide-react";
import { useEffect, type ComponentType } from "react";
import { createPortal } from "react-dom";
import { noNativeMenu, useOpenOnNextFrame } from "../../app/chrome/overlay";
import { useLayoutStore } from "../../app/stores/layoutStore";
import { usePanelStore } from "../../app/stores/panelStore";
import { CardSettings } from "./CardSettings";
import { useExportPanelState } from "./panelState";
import { PreviewColumn } from "./Preview";
import { runCardExport } from "./runExport";
import { cardOf, SECTIONS, sectionOf, type CardDef, type SectionDef, type SectionId } from "./sections";
import "./exportPanel.css";

const SECTION_ICONS: Record<SectionId, ComponentType<{ size?: number }>> = {
  word: FileText,
  pdf: FileType,
  basic: Globe,
  "mp-long": GalleryVertical,
  mp: Newspaper,
  zhihu: MessageSquareText,
  "xhs-pic": Images,
};

const count = (n: number) => n.toLocaleString("zh-CN");

function Thumbnail({ kind }: { kind: CardDef["kind"] }) {
  // A schematic of the output: pages, a browser window, a tall strip, a phone article, text, cards.
  const lines = (n: number) => Array.from({ length: n }, (_, i) => <i key={i} />);
  return (
    <div className={`xp-thumb xp-thumb-${kind}`} aria-hidden="true">
      {kind === "cards" ? (
        <>
          <b>{lines(3)}</b>
          <b>{lines(3)}</b>
        </>
      ) : (
        <b>{lines(kind === "long" ? 9 : 5)}</b>
      )}
    </div>
  );
}

function CardGrid({ section }: { section: SectionDef }) {
  const chosen = useExportPanelState((s) => s.chosen[section.id]);
  return (
    <div className="xp-cards">
      {section.cards.map((card) => (
        <button
          key={card.id}
          type="button"
          className={`xp-card${chosen === card.id ? " chosen" : ""}`}
          data-card={card.id}
          aria-pressed={chosen === card.id}
          onClick={() => useExportPanelState.getState().choose(section.id, card.id)}
        >
          <Thumbnail kind={card.kind} />
          <span className="xp-card-name">{card.name}</span>
          <span className="xp-card-sub">{card.subtitle}</span>
          {chosen === card.id && (
            <span className="xp-card-check">
              <Check size={12} />
            </span>
          )}
        </button>
      ))}
    </div>
  );
}

function DocumentSummary() {
  const title = usePanelStore((s) => s.activeFile?.title);
  const stats = usePanelStore((s) => s.wordCountStats);
  return (
    <div className="xp-doc">
      <b>{title ?? "—"}</b>
      {stats && (
        <span>
          {count(stats.words)} 字 · {count(stats.paragraphs)} 段
        </span>
      )}
    </div>
  );
}

function Footer({ section, card }: { section: SectionDef; card: CardDef | null }) {
  const message = useExportPanelState((s) => s.message);
  const busy = useExportPanelState((s) => s.busy);
  return (
    <footer className="xp-footer">
      <div className="xp-status">
        {message ? (
          <span className={`xp-message xp-message-${message.tone}`} role="status">
            {message.text}
          </span>
        ) : card ? (
          <span>
            已选：<b>{card.name}</b> · {card.subtitle}
          </span>
        ) : (
          <span>
            已选：<b>—</b> 请选择一个模板
          </span>
        )}
      </div>
      <button type="button" className="xp-action" disabled={!card || busy} onClick={() => card && void runCardExport(card.id)}>
        {section.action}
      </button>
    </footer>
  );
}

function ExportDialog() {
  const open = useOpenOnNextFrame();
  const sectionId = useExportPanelState((s) => s.section);
  const chosenId = useExportPanelState((s) => s.chosen[sectionId]);
  const section = sectionOf(sectionId);
  const card = chosenId ? cardOf(chosenId) : null;
  const close = () => useLayoutStore.getState().closeExport();

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      // A font list open inside the panel takes the first Escape.
      if (e.key === "Escape" && !e.defaultPrevented && !document.querySelector(".xp-font-menu")) close();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  return createPortal(
    <div
      className={`xp-overlay${open ? " open" : ""}`}
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) close();
      }}
      {...noNativeMenu}
    >
      <div className="xp-dialog" role="dialog" aria-modal="true" aria-label="导出">
        <nav className="xp-nav">
          <div className="xp-nav-title">导出类型</div>
          {SECTIONS.map((s) => {
            const Icon = SECTION_ICONS[s.id];
            return (
              <button
                key={s.id}
                type="button"
                data-section={s.id}
                className={`xp-nav-item${s.id === sectionId ? " on" : ""}`}
                onClick={() => useExportPanelState.getState().selectSection(s.id)}
              >
                <Icon size={15} />
                <span className="xp-nav-label">{s.nav}</span>
                <span className="xp-nav-count">{s.cards.length}</span>
              </button>
            );
          })}
        </nav>
        <div className="xp-main">
          <header className="xp-header">
            <div>
              <div className="xp-title">{section.title}</div>
              <div className="xp-desc">{section.description}</div>
            </div>
            <DocumentSummary />
            <button type="button" className="xp-close" aria-label="关闭" onClick={close}>
              <X size={16} />
            </button>
          </header>
          <div className={`xp-content xp-cols-${section.columns}`}>
            <div className="xp-left">
              <CardGrid section={section} />
              {card && (
                <div className="xp-settings" key={card.id}>
                  <CardSettings card={card.id} />
                </div>
              )}
            </div>
            {section.columns === 2 && <PreviewColumn card={card} />}
          </div>
          <Footer section={section} card={card} />
        </div>
      </div>
    </div>,
    document.body,
  );
}

// Each opening starts on the first section with no message, already in the render that shows it.
useLayoutStore.subscribe((state, previous) => {
  if (state.exportOpen && !previous.exportOpen) useExportPanelState.getState().opened();
});

export function ExportPanel() {
  const open = useLayoutStore((s) => s.exportOpen);
  return open ? <ExportDialog /> : null;
}

// The preview column: the chosen card rendered 250 ms after the last change; a newer render makes
// an older one's result be dropped.
import { useEffect, useRef, useState } from "react";
import { usePanelStore } from "../../app/stores/panelStore";
import { cardPreviewers, type CardPreview } from "../cardExporters";
import { collectFontFaces } from "../render/fonts";
import { useExportSettingsStore, type SettingsGroup } from "../settings/exportSettingsStore";
import { currentInputs } from "./runExport";
import type { CardDef, CardId } from "./sections";

export const PREVIEW_DELAY_MS = 250;
export const PREVIEW_WIDTH = 232;
export const PREVIEW_HEIGHT = 309;
export const PAGE_LIMIT = 15;

/** The settings group whose changes redraw a card's preview. */
const PREVIEW_GROUP: Partial<Record<CardId, SettingsGroup>> = {
  "pdf-basic": "pdfParams",
  "pdf-standard": "pdfProParams",
  "html-standard": "htmlParams",
  "long-dark": "longProParams",
  "xhs-cream": "xhsParams",
  "xhs-mag": "xhsProParams",
  "xhs-note": "xhsCreamParams",
};

interface PreviewState {
  rendering: boolean;
  /** False while no editor shows a document: the column stays empty. */
  hasEditor: boolean;
  preview: CardPreview | null;
  /** The card the preview shows; another card's preview is never shown for this one. */
  card: CardId | null;
}

/** Renders `card` after each change of its inputs, keeping only the newest request's result. */
export function usePreview(card: CardId | null): PreviewState {
  const group = card ? PREVIEW_GROUP[card] : undefined;
  const settings = useExportSettingsStore((s) => (group ? s[group] : null));
  const focused = usePanelStore((s) => s.focusedPanel);
  const activeFile = usePanelStore((s) => s.activeFile);
  const stats = usePanelStore((s) => s.wordCountStats);
  const [state, setState] = useState<PreviewState>({ rendering: false, hasEditor: true, preview: null, card: null });
  const latest = useRef(0);

  useEffect(() => {
    const request = ++latest.current;
    if (!card) {
      setState({ rendering: false, hasEditor: true, preview: null, card: null });
      return;
    }
    setState((s) => ({ ...s, rendering: true }));
    const timer = setTimeout(async () => {
      const inputs = currentInputs();
      const previewer = cardPreviewers[card];
      let preview: CardPreview | null = null;
      try {
        preview = inputs && previewer ? await previewer(inputs) : null;
      } catch (err) {
        console.error(`preview of ${card} failed`, err);
      }
      if (request === latest.current) setState({ rendering: false, hasEditor: inputs !== null, preview, card });
    }, PREVIEW_DELAY_MS);
    return () => clearTimeout(timer);
  }, [card, settings, focused, activeFile, stats]);

  return state.card === card ? state : { ...state, preview: null };
}

/** The page as the frame shows it: the page's own font-face rules added to its head. */
function withPageFonts(html: string): string {
  const faces = `<style>\n${collectFontFaces()}\n</style>\n`;
  const head = html.indexOf("</head>");
  return head < 0 ? faces + html : html.slice(0, head) + faces + html.slice(head);
}

function DocumentFrame({ html, width }: { html: string; width: number }) {
  const scale = PREVIEW_WIDTH / width;
  const frame = useRef<HTMLIFrameElement>(null);
  // Written into the frame's own document: the web view does not load `srcdoc` frames under the
  // page's security policy. The frame runs no script (sandbox without allow-scripts).
  useEffect(() => {
    const doc = frame.current?.contentDocument;
    if (!doc) return;
    doc.open();
    doc.write(withPageFonts(html));
    doc.close();
  }, [html]);
  return (
    <div className="xp-frame" style={{ width: PREVIEW_WIDTH, height: PREVIEW_HEIGHT }}>
      <iframe
        ref={frame}
        title="预览"
        className="xp-frame-page"
        sandbox="allow-same-origin"
        tabIndex={-1}
        style={{ width, height: Math.ceil(PREVIEW_HEIGHT / scale), transform: `scale(${scale})` }}
      />
      <div className="xp-frame-fade" />
    </div>
  );
}

function Pages({ images, limited }: { images: string[]; limited: boolean }) {
  return (
    <>
      <div className="xp-preview-caption">
        {images.length} 张{limited || images.length >= PAGE_LIMIT ? "（已达上限）" : ""}
      </div>
      <div className="xp-pages">
        {images.map((src, i) => (
          <figure key={i} className="xp-page">
            <img src={src} width={PREVIEW_WIDTH} alt="" />
            <figcaption>
              {i + 1} / {images.length}
            </figcaption>
          </figure>
        ))}
      </div>
    </>
  );
}

export function PreviewColumn({ card }: { card: CardDef | null }) {
  const { rendering, hasEditor, preview } = usePreview(card?.id ?? null);
  let content;
  if (!hasEditor) content = null;
  else if (preview?.kind === "document")
    content = (
      <>
        <div className="xp-preview-caption">预览（开头）</div>
        <DocumentFrame html={preview.html} width={preview.width} />
        <div className="xp-preview-hint">仅预览开头 · 完整内容请{card?.kind === "article" ? "复制" : "导出"}</div>
      </>
    );
  else if (preview?.kind === "pages") content = <Pages images={preview.images} limited={preview.limited} />;
  else if (rendering && card) content = <div className="xp-preview-empty">生成预览中…</div>;
  else content = <div className="xp-preview-empty">选择模板后预览将显示在此处</div>;
  return <aside className="xp-preview">{content}</aside>;
}

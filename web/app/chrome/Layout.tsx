import { X } from "lucide-react";
import { Suspense, useEffect, useState } from "react";
import { lazyAfterPaint } from "../afterPaint";
import { ArticleListSlot, FindPanelSlot, FolderTreeSlot, HistoryPaneSlot, WelcomeSlot } from "../slots";
import { useDisplayStore } from "../stores/displayStore";
import { useLayoutStore } from "../stores/layoutStore";
import { usePanelStore } from "../stores/panelStore";
import { useVaultStore } from "../stores/vaultStore";
import { OutlinePane } from "./OutlinePane";
import { Rail } from "./Rail";
import { StatusBar } from "./StatusBar";
import { TitleBar } from "./TitleBar";
import { noNativeMenu } from "./overlay";

const LazyEditorPanel = lazyAfterPaint(async () => (await import("../EditorPanel")).EditorPanel);

function EditorPanel({ slot }: { slot: 0 | 1 }) {
  return (
    <Suspense fallback={<div className="editor-panel" />}>
      <LazyEditorPanel slot={slot} />
    </Suspense>
  );
}

function Sidebar() {
  const tab = useLayoutStore((s) => s.sidebarTab);
  const treeOpen = useLayoutStore((s) => s.treeOpen);
  const paneOpen = useLayoutStore((s) => s.paneOpen);
  const focusMode = useLayoutStore((s) => s.focusMode);
  const loose = useVaultStore((s) => s.current?.kind === "loose");
  const show = (open: boolean) => !focusMode && open;
  return (
    <>
      <aside className={`sidebar-area tree-area${show(tab === "files" && treeOpen) ? "" : " collapsed"}`} {...noNativeMenu}>
        <FolderTreeSlot />
      </aside>
      <aside className={`sidebar-area pane-area${show(tab === "outline" && paneOpen) ? "" : " collapsed"}`} {...noNativeMenu}>
        <OutlinePane />
      </aside>
      {!loose && (
        <aside className={`sidebar-area pane-area wide${show(tab === "recent" && paneOpen) ? "" : " collapsed"}`} {...noNativeMenu}>
          {tab === "recent" && <HistoryPaneSlot />}
        </aside>
      )}
    </>
  );
}

function ArticleList() {
  const visible = useLayoutStore((s) => !s.focusMode && s.sidebarTab === "files");
  const folder = useVaultStore((s) => s.selectedFolder);
  return (
    <section className={`article-list${visible && folder !== null ? "" : " collapsed"}`} {...noNativeMenu}>
      <ArticleListSlot />
    </section>
  );
}

/** The side pane slides in over two animation frames and out during the 220 ms close. */
function SidePanel() {
  const hasSecond = usePanelStore((s) => s.panels[1] !== null);
  const closing = usePanelStore((s) => s.secondPanelClosing);
  const [entered, setEntered] = useState(false);
  useEffect(() => {
    if (!hasSecond) {
      setEntered(false);
      return;
    }
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(() => setEntered(true));
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, [hasSecond]);
  if (!hasSecond) return null;
  return (
    <>
      <div className="panel-divider">
        <button
          type="button"
          className="panel-close"
          aria-label="关闭分页"
          title="关闭分页"
          onMouseDown={() => (document.activeElement as HTMLElement | null)?.blur()}
          onClick={() => usePanelStore.getState().closePanelAnimated(1)}
        >
          <X size={12} />
        </button>
      </div>
      <div className={`side-panel${entered && !closing ? " open" : ""}`}>
        <EditorPanel slot={1} />
      </div>
    </>
  );
}

function EditorArea() {
  const indent = useDisplayStore((s) => s.indent);
  return (
    <main className={`editor-area${indent ? " indent-enabled" : ""}`}>
      <div className="main-panel">
        <EditorPanel slot={0} />
      </div>
      <SidePanel />
    </main>
  );
}

export function Layout() {
  const hasVault = useVaultStore((s) => s.current !== null);
  const findOpen = useLayoutStore((s) => s.rightPanelOpen);
  if (!hasVault) {
    return (
      <div className="app">
        <TitleBar />
        <WelcomeSlot />
      </div>
    );
  }
  return (
    <div className="app">
      <TitleBar />
      <div className={`body${findOpen ? " find-open" : ""}`}>
        <Rail />
        <Sidebar />
        <ArticleList />
        <EditorArea />
        <aside className={`find-area${findOpen ? "" : " collapsed"}`} {...noNativeMenu}>
          <FindPanelSlot />
        </aside>
      </div>
      <StatusBar />
    </div>
  );
}

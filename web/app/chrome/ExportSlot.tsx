import { Suspense, lazy, useState, type ComponentType } from "react";
import { useAfterNextPaint } from "../afterPaint";
import { useLayoutStore } from "../stores/layoutStore";

// The export panel is the largest part of the page: fetched only once the browser is idle after the
// first paint, and mounted from then on; it shows itself while `exportOpen` asks for it. The page is
// often idle before its first frame (waiting for the compositor), and a megabyte of script parsed
// then delays that frame.
const loadExportPanel = () => import("../exportPanel");

type IdleWindow = Window & { requestIdleCallback?: (cb: () => void) => number };

export function ExportSlot() {
  const [Panel, setPanel] = useState<ComponentType | null>(null);
  const exportOpen = useLayoutStore((s) => s.exportOpen);
  useAfterNextPaint(() => {
    const start = () => setPanel(() => lazy(loadExportPanel));
    const w = window as IdleWindow;
    if (w.requestIdleCallback) w.requestIdleCallback(start);
    else setTimeout(start, 1);
  });
  if (!Panel) return null;
  return (
    <Suspense fallback={null}>
      <div className={`export-slot${exportOpen ? " open" : ""}`}>
        <Panel />
      </div>
    </Suspense>
  );
}

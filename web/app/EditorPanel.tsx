import { FileText } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { PanelController, type PanelStatus } from "./panelController";
import { usePanelStore, type Slot } from "./stores/panelStore";

/** One editor slot: slot 0 is the main editor, slot 1 the side editor. */
export function EditorPanel({ slot }: { slot: Slot }) {
  const placeRef = useRef<HTMLDivElement>(null);
  const scrollRef = useRef<HTMLDivElement>(null);
  const controller = useRef<PanelController | null>(null);
  const [status, setStatus] = useState<PanelStatus>("empty");
  const record = usePanelStore((s) => s.panels[slot]);
  const reloadKey = usePanelStore((s) => s.reloadKeys[slot]);
  const focused = usePanelStore((s) => s.focusedPanel === slot);

  useEffect(() => {
    const c = new PanelController(slot, placeRef.current!, () => scrollRef.current, setStatus);
    controller.current = c;
    c.setRecord(usePanelStore.getState().panels[slot]);
    return () => {
      controller.current = null;
      c.dispose();
    };
  }, [slot]);

  useEffect(() => {
    controller.current?.setRecord(record);
  }, [record]);

  const firstReload = useRef(reloadKey);
  useEffect(() => {
    if (reloadKey === firstReload.current) return;
    firstReload.current = reloadKey;
    void controller.current?.reload();
  }, [reloadKey]);

  useEffect(() => {
    if (focused) controller.current?.publishFocus();
    else controller.current?.withdrawFocus();
  }, [focused]);

  const hint = status === "empty" ? "从左边栏新建或打开文档" : status === "unreadable" ? "无法读取该文档" : null;
  return (
    <div className={`editor-panel${focused ? " focused" : ""}`} onMouseDown={() => controller.current?.pressed()}>
      {record?.readonly && <div className="editor-readonly-title">{record.title}</div>}
      <div ref={scrollRef} className="editor-scroll" hidden={hint !== null}>
        <div ref={placeRef} className="editor-column" />
      </div>
      {hint && (
        <div className="editor-empty">
          <FileText size={36} strokeWidth={1.2} />
          <span>{hint}</span>
        </div>
      )}
    </div>
  );
}

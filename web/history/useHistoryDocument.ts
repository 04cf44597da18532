import { useEffect, useState } from "react";
import { historySlot, useHistoryStore } from "../app/stores/historyStore";
import { usePanelStore } from "../app/stores/panelStore";
import { useVaultStore } from "../app/stores/vaultStore";

/** The real vault's path and the listed document's path; null for either when there is none. */
export function useHistoryDocument(): { vaultPath: string | null; filePath: string | null } {
  const vaultPath = useVaultStore((s) => (s.current && s.current.kind !== "loose" ? s.current.path : null));
  const filePath = usePanelStore((s) => {
    const slot = historySlot(s);
    return slot === null ? null : s.panels[slot]!.path;
  });
  return { vaultPath, filePath };
}

/** Keeps the lists on the listed document: loaded whenever the vault or the document changes. */
export function useHistoryLists(): boolean {
  const { vaultPath, filePath } = useHistoryDocument();
  useEffect(() => {
    const store = useHistoryStore.getState();
    if (vaultPath && filePath) void store.load(vaultPath, filePath);
    else store.reset();
  }, [vaultPath, filePath]);
  return Boolean(vaultPath && filePath);
}

/** The current time, renewed every `everyMs`, so ages shown in the lists move on. */
export function useNow(everyMs: number): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = setInterval(() => setNow(new Date()), everyMs);
    return () => clearInterval(timer);
  }, [everyMs]);
  return now;
}

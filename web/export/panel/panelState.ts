// The export panel's own state: the section shown, the card chosen in each section (kept while the
// page lives), the footer message and whether an export is running.
import { create } from "zustand";
import type { CardId, SectionId } from "./sections";

export type MessageTone = "ok" | "err" | "progress";

export interface FooterMessage {
  text: string;
  tone: MessageTone;
}

export const SUCCESS_MESSAGE_MS = 3000;

export interface ExportPanelState {
  section: SectionId;
  chosen: Partial<Record<SectionId, CardId>>;
  message: FooterMessage | null;
  busy: boolean;
  /** Called each time the panel opens: back to the first section, no message. */
  opened(): void;
  selectSection(section: SectionId): void;
  choose(section: SectionId, card: CardId): void;
  /** An ok message clears itself after three seconds; others stay until replaced. */
  setMessage(message: FooterMessage | null): void;
  setBusy(busy: boolean): void;
}

let clearTimer: ReturnType<typeof setTimeout> | null = null;

export const useExportPanelState = create<ExportPanelState>()((set, get) => ({
  section: "word",
  chosen: {},
  message: null,
  busy: false,
  opened: () => {
    get().setMessage(null);
    set({ section: "word" });
  },
  selectSection: (section) => set({ section }),
  choose: (section, card) => set({ chosen: { ...get().chosen, [section]: card } }),
  setMessage: (message) => {
    if (clearTimer) clearTimeout(clearTimer);
    clearTimer = null;
    set({ message });
    if (message?.tone === "ok") {
      clearTimer = setTimeout(() => {
        clearTimer = null;
        set({ message: null });
      }, SUCCESS_MESSAGE_MS);
    }
  },
  setBusy: (busy) => set({ busy }),
}));

import { create } from "zustand";

export type ToastVariant = "ok" | "err";

export interface ToastState {
  message: string | null;
  variant: ToastVariant;
  show(message: string, variant?: ToastVariant, duration?: number): void;
  hide(): void;
}

let hideTimer: ReturnType<typeof setTimeout> | null = null;

export const useToastStore = create<ToastState>()((set) => ({
  message: null,
  variant: "ok",
  show: (message, variant = "ok", duration = 3000) => {
    if (hideTimer) clearTimeout(hideTimer);
    set({ message, variant });
    hideTimer = setTimeout(() => {
      hideTimer = null;
      set({ message: null });
    }, duration);
  },
  hide: () => {
    if (hideTimer) clearTimeout(hideTimer);
    hideTimer = null;
    set({ message: null });
  },
}));

export const toastStore = useToastStore;

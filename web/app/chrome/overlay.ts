import { useEffect, useState, type RefObject } from "react";

/** Adds the open state one animation frame after mounting, so the opening transition runs. */
export function useOpenOnNextFrame(): boolean {
  const [open, setOpen] = useState(false);
  useEffect(() => {
    const frame = requestAnimationFrame(() => setOpen(true));
    return () => cancelAnimationFrame(frame);
  }, []);
  return open;
}

/** Calls `onClose` on Escape or on a mouse press outside `ref` (and outside `ignore`, the opener). */
export function useDismiss(
  ref: RefObject<HTMLElement | null>,
  onClose: () => void,
  ignore?: RefObject<HTMLElement | null>,
): void {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    const onPress = (e: MouseEvent) => {
      const target = e.target as Node;
      if (ref.current?.contains(target) || ignore?.current?.contains(target)) return;
      onClose();
    };
    window.addEventListener("keydown", onKey);
    window.addEventListener("mousedown", onPress, true);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("mousedown", onPress, true);
    };
  }, [ref, onClose, ignore]);
}

/** For areas where the web view's own context menu must never appear. */
export const noNativeMenu = { onContextMenu: (e: { preventDefault(): void }) => e.preventDefault() };

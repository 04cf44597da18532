import { useLayoutEffect, useState, type CSSProperties, type DependencyList, type RefObject } from "react";
import type { Point, Size } from "../menus/placement";

/**
 * Places a fixed element once its size is known: drawn hidden first, then moved to where `place`
 * puts a box of that size. The element is moved at once, so a field inside it can take the focus
 * in the same pass. Given `room` (what the editor card leaves), it wraps and scrolls to fit.
 */
export function usePlacement(ref: RefObject<HTMLElement | null>, place: (size: Size) => Point, deps: DependencyList, room?: Size): CSSProperties {
  const [at, setAt] = useState<Point | null>(null);
  const maxWidth = room?.width;
  const maxHeight = room?.height;
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    if (room) Object.assign(el.style, { maxWidth: `${room.width}px`, maxHeight: `${room.height}px` });
    const point = place({ width: el.offsetWidth, height: el.offsetHeight });
    Object.assign(el.style, { left: `${point.left}px`, top: `${point.top}px`, visibility: "" });
    setAt(point);
  }, deps);
  return at ? { left: at.left, top: at.top, maxWidth, maxHeight } : { left: 0, top: 0, maxWidth, maxHeight, visibility: "hidden" };
}

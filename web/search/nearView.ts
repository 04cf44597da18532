// Tells list items whether they are near the visible part of their scrolling list, so an item far
// from it can be drawn as an empty box of its last height: a result list of thousands of groups
// then keeps only a few screens of elements, however far the writer has scrolled.

/** How far outside the list's visible part items stay drawn, so scrolling never shows one appear. */
const DRAW_AHEAD_PX = 1500;

export type NearViewListener = (near: boolean, height: number) => void;

function scrollingAncestor(el: Element): Element | null {
  for (let at = el.parentElement; at; at = at.parentElement) {
    const { overflowY } = getComputedStyle(at);
    if (overflowY === "auto" || overflowY === "scroll") return at;
  }
  return null;
}

export class NearViewWatcher {
  private readonly listeners = new Map<Element, NearViewListener>();
  private observer: IntersectionObserver | null = null;

  /** Reports `el` coming near the view or leaving it (with its height then); returns the unwatch. */
  watch(el: Element, listener: NearViewListener): () => void {
    this.observer ??= new IntersectionObserver(
      (entries) => {
        for (const entry of entries) this.listeners.get(entry.target)?.(entry.isIntersecting, entry.boundingClientRect.height);
      },
      { root: scrollingAncestor(el), rootMargin: `${DRAW_AHEAD_PX}px 0px` },
    );
    this.listeners.set(el, listener);
    this.observer.observe(el);
    return () => {
      this.listeners.delete(el);
      this.observer?.unobserve(el);
    };
  }

  disconnect(): void {
    this.listeners.clear();
    this.observer?.disconnect();
    this.observer = null;
  }
}

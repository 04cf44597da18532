// Brings an element to a fixed distance below the top of its scroll box, smoothly, and makes sure it
// ends there: a smooth scroll is cut short by anything else that scrolls the box meanwhile (the caret
// being placed, the writer's own scrolling), content above the target may change height while it
// runs (formulas and images drawn as they come into view), and where the web view draws no frames
// (WebKitGTK without compositing, while nothing on the page changes) it does not move at all. The
// outcome is checked on a timer, which runs whether frames are drawn or not.

/** How often the box is looked at, and for how many looks it must stand still to count as settled. */
const CHECK_MS = 50;
const SETTLED_CHECKS = 3;
/** Instant corrections after the smooth scroll, for content that kept moving under it. */
const MAX_CORRECTIONS = 2;

/** Where `target` sits relative to where it should be: 0 when it is `margin` px below the box's top. */
function offsetFromPlace(box: HTMLElement, target: HTMLElement, margin: number): number {
  return target.getBoundingClientRect().top - box.getBoundingClientRect().top - margin;
}

/**
 * Scrolls `box` so that `target`'s top ends `margin` px below the box's top. The writer scrolling,
 * pressing a key or a button in the box takes over and ends it. Returns a function that ends it too.
 */
export function scrollIntoPlace(box: HTMLElement, target: HTMLElement, margin: number): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let last = Number.NaN;
  let still = 0;
  let corrections = 0;
  let done = false;
  const writerEvents = ["wheel", "mousedown", "keydown", "touchstart"] as const;
  const stop = () => {
    if (done) return;
    done = true;
    clearTimeout(timer);
    for (const type of writerEvents) box.removeEventListener(type, stop, true);
  };
  for (const type of writerEvents) box.addEventListener(type, stop, true);

  box.scrollTo({ top: box.scrollTop + offsetFromPlace(box, target, margin), behavior: "smooth" });
  const watch = () => {
    if (done) return;
    const top = box.scrollTop;
    still = top === last ? still + 1 : 0;
    last = top;
    if (still >= SETTLED_CHECKS) {
      const off = offsetFromPlace(box, target, margin);
      // Within a pixel, or as near as the box can scroll (the start or end of the document).
      const atEnd = off > 0 ? top >= box.scrollHeight - box.clientHeight - 1 : top <= 0;
      if (Math.abs(off) < 1 || atEnd || corrections >= MAX_CORRECTIONS || !target.isConnected) return stop();
      corrections += 1;
      box.scrollTo({ top: top + off, behavior: "instant" });
      still = 0;
    }
    timer = setTimeout(watch, CHECK_MS);
  };
  timer = setTimeout(watch, CHECK_MS);
  return stop;
}

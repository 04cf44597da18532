import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { scrollIntoPlace } from "../../app/headingScroll";

/**
 * A scroll box whose smooth scrolls advance 300 px every 16 ms, and a heading `at` px below the top
 * of its content. `interruptAfter`: a smooth scroll stops after that many steps, as one cut short
 * by something else scrolling the box (0: as where the web view draws no frames).
 */
function scene({ at, contentHeight = 20000, interruptAfter = Infinity }: { at: number; contentHeight?: number; interruptAfter?: number }) {
  const listeners = new Map<string, () => void>();
  let aim: number | null = null;
  let stepsLeft = 0;
  const box = {
    scrollTop: 0,
    clientHeight: 600,
    scrollHeight: contentHeight,
    getBoundingClientRect: () => ({ top: 40 }),
    scrollTo({ top, behavior }: { top: number; behavior: string }) {
      const clamped = Math.max(0, Math.min(top, contentHeight - 600));
      if (behavior === "smooth") {
        aim = clamped;
        stepsLeft = interruptAfter;
      } else {
        aim = null;
        box.scrollTop = clamped;
      }
    },
    addEventListener: (type: string, fn: () => void) => listeners.set(type, fn),
    removeEventListener: (type: string) => listeners.delete(type),
  };
  const heading = { at, isConnected: true, getBoundingClientRect: () => ({ top: 40 + heading.at - box.scrollTop }) };
  setInterval(() => {
    if (aim === null) return;
    if (stepsLeft-- <= 0) {
      aim = null;
      return;
    }
    box.scrollTop += Math.sign(aim - box.scrollTop) * Math.min(300, Math.abs(aim - box.scrollTop));
    if (box.scrollTop === aim) aim = null;
  }, 16);
  const offset = () => heading.getBoundingClientRect().top - 40;
  return { box: box as unknown as HTMLElement, heading, target: heading as unknown as HTMLElement, offset, listeners };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("scrolling a heading into place", () => {
  it.each([
    ["a smooth scroll that runs its course", {}],
    ["a smooth scroll cut short", { interruptAfter: 2 }],
    ["a smooth scroll that never moves", { interruptAfter: 0 }],
  ])("%s ends with the heading 16 px below the top", (_label, options) => {
    const s = scene({ at: 5000, ...options });
    scrollIntoPlace(s.box, s.target, 16);
    vi.advanceTimersByTime(3000);
    expect(s.offset()).toBe(16);
    expect(s.listeners.size).toBe(0); // finished
  });

  it("follows content above the heading that grows while scrolling", () => {
    const s = scene({ at: 3000 });
    scrollIntoPlace(s.box, s.target, 16);
    vi.advanceTimersByTime(80);
    s.heading.at += 400; // a formula above it was drawn
    vi.advanceTimersByTime(3000);
    expect(s.offset()).toBe(16);
  });

  it("stops where the box ends for a heading near the end of the document", () => {
    const s = scene({ at: 19900 });
    scrollIntoPlace(s.box, s.target, 16);
    vi.advanceTimersByTime(5000);
    expect(s.box.scrollTop).toBe(20000 - 600);
    expect(s.listeners.size).toBe(0);
  });

  it("leaves the box to the writer who scrolls meanwhile", () => {
    const s = scene({ at: 5000, interruptAfter: 2 });
    scrollIntoPlace(s.box, s.target, 16);
    vi.advanceTimersByTime(40);
    s.listeners.get("wheel")!();
    vi.advanceTimersByTime(3000);
    expect(s.box.scrollTop).toBe(600);
    expect(s.listeners.size).toBe(0);
  });
});

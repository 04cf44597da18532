import { lazy, useEffect, type ComponentType } from "react";

/** Resolves once the next frame has been painted: a task queued from a frame callback runs after it. */
export function afterNextPaint(): Promise<void> {
  return new Promise((painted) => requestAnimationFrame(() => setTimeout(painted)));
}

/**
 * Runs `run` once after the window's next paint following the mount, unless unmounted by then: work
 * queued from an effect can still run before the first frame and delay it.
 */
export function useAfterNextPaint(run: () => void): void {
  useEffect(() => {
    let live = true;
    void afterNextPaint().then(() => {
      if (live) run();
    });
    return () => {
      live = false;
    };
    // Once per mount, with the first render's `run`.
  }, []);
}

/**
 * A component whose code is fetched and run only after the window's next paint, so that the first
 * screen does not wait for it (the editor's code — ProseMirror, markdown-it — is most of the page).
 */
export function lazyAfterPaint<P extends object>(load: () => Promise<ComponentType<P>>) {
  return lazy(async () => {
    await afterNextPaint();
    return { default: await load() };
  });
}

// Small waits and clicks on the page that several specs share.
import type { App } from "./app.ts";

export const until = (app: App, what: string, check: () => Promise<boolean> | boolean, timeout = 10000) =>
  app.browser.waitUntil(async () => await check(), { timeout, timeoutMsg: what });

/** Clicks the element matching `selector` whose text is `text`, once it exists. */
export async function clickText(app: App, selector: string, text: string) {
  const click = () =>
    app.browser.execute(
      (selector: string, text: string) => {
        const el = [...document.querySelectorAll(selector)].find((e) => e.textContent?.trim() === text) as HTMLElement | undefined;
        el?.click();
        return el !== undefined;
      },
      selector,
      text,
    );
  await until(app, `no ${selector} reading ${text}`, click);
}

// Putting an export on the desktop clipboard through the host, which offers HTML together with a
// plain-text alternative. A failure is shown as a toast and passed on to the caller.
import { platform } from "../../app/platform";
import { useToastStore } from "../../app/stores/toastStore";
import { errorText } from "../../app/transport";
import { plainTextOf } from "./plainText";

export const COPIED = "已复制";
export const COPY_FAILED = "复制失败：";

async function write(text: string, html: string | null): Promise<string> {
  try {
    await platform.clipboard.write(text, html);
  } catch (err) {
    useToastStore.getState().show(`${COPY_FAILED}${errorText(err)}`, "err");
    throw err;
  }
  return COPIED;
}

/** HTML as text/html, its readable text as the plain alternative. */
export function copyHtml(html: string): Promise<string> {
  // An inert document: reading the text loads none of the article's images.
  const body = new DOMParser().parseFromString(html, "text/html").body;
  return write(plainTextOf(body), html);
}

export function copyText(text: string): Promise<string> {
  return write(text, null);
}

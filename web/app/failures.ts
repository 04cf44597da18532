// A host call the writer caused that failed: logged for the developer, and shown to the writer with
// what was being done and the host's own answer.
import { useToastStore } from "./stores/toastStore";
import { errorText } from "./transport";

export const FAILURE_TOAST_MS = 6000;

/** The toast text for `action` (a short Chinese verb phrase) failing with `err`. */
export function failureMessage(action: string, err: unknown): string {
  return `${action}失败：${errorText(err)}`;
}

export function reportFailure(action: string, err: unknown): void {
  console.error(`${action} failed`, err);
  useToastStore.getState().show(failureMessage(action, err), "err", FAILURE_TOAST_MS);
}

// The history lists as the pane shows them, and the moves between them that the trash makes.
import type { HistoryEntry } from "../app/types";
import { relativeTime } from "./relativeTime";

/**
 * Moves the first entry with `id` from `from` to the front of `to`. Both lists come back unchanged
 * when it is not in `from`.
 */
export function moveToFront(from: HistoryEntry[], to: HistoryEntry[], id: string): [HistoryEntry[], HistoryEntry[]] {
  const at = from.findIndex((e) => e.id === id);
  if (at < 0) return [from, to];
  return [[...from.slice(0, at), ...from.slice(at + 1)], [from[at], ...to]];
}

/** The list without any entry of `id`. */
export function without(list: HistoryEntry[], id: string): HistoryEntry[] {
  return list.filter((e) => e.id !== id);
}

/** A row's name: the label, else the id for a snapshot and the age for an automatic record. */
export function entryTitle(entry: HistoryEntry, now: Date): string {
  if (entry.label) return entry.label;
  return entry.isAuto ? relativeTime(entry.createdAt, now) : entry.id;
}

/** A row's second line: the count grouped by thousands and the age. */
export function entryMeta(entry: HistoryEntry, now: Date): string {
  return `${entry.wordCount.toLocaleString("zh-CN")} 字 · ${relativeTime(entry.createdAt, now)}`;
}

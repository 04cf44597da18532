import { describe, expect, it } from "vitest";
import { moveToFront, without, entryMeta, entryTitle } from "../../history/entries";
import { relativeTime } from "../../history/relativeTime";
import type { HistoryEntry } from "../../app/types";

// Local times, so the table holds in every time zone.
const now = new Date(2024, 2, 7, 14, 5, 30);
const at = (y: number, mo: number, d: number, h: number, mi: number, s = 0) => new Date(y, mo, d, h, mi, s).getTime() / 1000;
const ago = (seconds: number) => now.getTime() / 1000 - seconds;

describe("relative time", () => {
  it.each<[string, number, string]>([
    ["a moment ago", ago(0), "刚刚"],
    ["59 s ago", ago(59), "刚刚"],
    ["a time ahead of the clock", ago(-120), "刚刚"],
    ["exactly a minute", ago(60), "1 分钟前"],
    ["whole minutes, rounded down", ago(59 * 60 + 59), "59 分钟前"],
    ["exactly an hour", ago(3600), "1 小时前"],
    ["whole hours, rounded down", ago(23 * 3600 + 3599), "23 小时前"],
    ["yesterday, more than a day ago", at(2024, 2, 6, 9, 5), "昨天 09:05"],
    ["yesterday just after midnight", at(2024, 2, 6, 0, 1), "昨天 00:01"],
    ["the day before yesterday", at(2024, 2, 5, 23, 59), "3月5日"],
    ["last year", at(2023, 11, 31, 12, 0), "12月31日"],
  ])("%s", (_name, seconds, text) => {
    expect(relativeTime(seconds, now)).toBe(text);
  });

  it("yesterday's date across a month boundary", () => {
    expect(relativeTime(at(2024, 1, 29, 8, 30), new Date(2024, 2, 1, 12, 0))).toBe("昨天 08:30");
  });
});

const entry = (id: string, extra: Partial<HistoryEntry> = {}): HistoryEntry => ({
  id,
  label: null,
  isAuto: id.startsWith("auto"),
  wordCount: 0,
  createdAt: ago(120),
  ...extra,
});

describe("list moves", () => {
  const a = entry("snap_1"), b = entry("snap_2"), c = entry("snap_3"), t = entry("snap_9");
  it.each<[string, HistoryEntry[], HistoryEntry[], string, HistoryEntry[], HistoryEntry[]]>([
    ["moves from the middle to the front", [a, b, c], [t], "snap_2", [a, c], [b, t]],
    ["moves the last one", [a, b], [], "snap_2", [a], [b]],
    ["moves only the first of a repeated id", [a, b, a], [], "snap_1", [b, a], [a]],
    ["leaves both lists when the id is missing", [a], [t], "snap_7", [a], [t]],
  ])("%s", (_name, from, to, id, expectFrom, expectTo) => {
    expect(moveToFront(from, to, id)).toEqual([expectFrom, expectTo]);
  });

  it("drops every entry of an id", () => {
    expect(without([a, b, a], "snap_1")).toEqual([b]);
  });
});

describe("row texts", () => {
  it.each<[string, HistoryEntry, string]>([
    ["a named snapshot shows its name", entry("snap_1", { label: "初稿" }), "初稿"],
    ["an unnamed snapshot shows its id", entry("snap_1"), "snap_1"],
    ["an automatic record shows its age", entry("auto_1"), "2 分钟前"],
  ])("%s", (_name, e, title) => {
    expect(entryTitle(e, now)).toBe(title);
  });

  it("groups the count by thousands", () => {
    expect(entryMeta(entry("snap_1", { wordCount: 1234567 }), now)).toBe("1,234,567 字 · 2 分钟前");
  });
});

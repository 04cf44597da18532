import { describe, expect, it } from "vitest";
import { avatarGlyph, formatDate } from "../../sidebar/format";

describe("date display", () => {
  it.each([
    [0, "尚未打开"],
    // noon UTC, so the local date is the same in every zone within ±11 hours
    [Date.UTC(2025, 2, 7, 12) / 1000, "2025/3/7"],
    [Date.UTC(2024, 11, 31, 12) / 1000, "2024/12/31"],
  ])("%d reads %s", (seconds, text) => {
    expect(formatDate(seconds)).toBe(text);
  });
});

describe("vault avatar", () => {
  it.each([
    ["笔记", "笔"],
    ["notes", "N"],
    ["école", "É"],
    ["", "·"],
    ["😀 emoji", "😀"],
  ])("%j shows %s", (name, glyph) => {
    expect(avatarGlyph(name)).toBe(glyph);
  });
});

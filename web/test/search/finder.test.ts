import { describe, expect, test } from "vitest";
import { findInDoc, findInText, type FindOptions } from "../../search/finder";
import { doc, marked, p } from "../editor/helpers";

const plain: FindOptions = { fuzzy: false, caseSensitive: false, regex: false };
const spans = (text: string, query: string, opts: Partial<FindOptions> = {}) =>
  findInText(text, query, { ...plain, ...opts }).map((r) => text.slice(r.start, r.end) + `@${r.start}`);

describe("finding in a text run", () => {
  test.each<[string, string, string, Partial<FindOptions>, string[]]>([
    ["empty query", "abc", "", {}, []],
    ["plain, every occurrence", "ab ab", "ab", {}, ["ab@0", "ab@3"]],
    ["plain, no overlap", "aaaa", "aa", {}, ["aa@0", "aa@2"]],
    ["plain ignores case", "Spring spring", "SPRING", {}, ["Spring@0", "spring@7"]],
    ["plain with case", "Spring spring", "spring", { caseSensitive: true }, ["spring@7"]],
    ["plain takes metacharacters literally", "a.c abc", "a.c", {}, ["a.c@0"]],
    ["Chinese", "春天来了，春天", "春天", {}, ["春天@0", "春天@5"]],
    ["slash form", "abc axc", "/a.c/", {}, ["abc@0", "axc@4"]],
    ["slash form with flags", "ABC", "/a.c/gi", {}, ["ABC@0"]],
    ["slash form ignores case unless asked", "ABC", "/abc/", {}, ["ABC@0"]],
    ["slash form with case", "ABC abc", "/abc/", { caseSensitive: true }, ["abc@4"]],
    ["a pattern that does not compile", "a(b", "/a(/", {}, []],
    ["regex option without slashes", "a1 b22", "\\d+", { regex: true }, ["1@1", "22@4"]],
    ["a bare slash is plain text", "1/2", "/", {}, ["/@1"]],
    ["empty matches advance", "ab", "/x*/", {}, ["@0", "@1", "@2"]],
    ["fuzzy spans the subsequence", "abc", "ac", { fuzzy: true }, ["abc@0"]],
    ["fuzzy starts again after a match", "a-c a--c", "ac", { fuzzy: true }, ["a-c@0", "a--c@4"]],
    ["fuzzy ignores case", "A_b", "ab", { fuzzy: true }, ["A_b@0"]],
    ["fuzzy needs every character", "ab", "abc", { fuzzy: true }, []],
    ["offsets stay the text's when lower case is longer", "İx x", "x", {}, ["x@1", "x@3"]],
  ])("%s", (_name, text, query, opts, expected) => {
    expect(spans(text, query, opts)).toEqual(expected);
  });
});

describe("finding in a document", () => {
  test("one match per text run, pointing at its first occurrence", () => {
    const d = doc(p("ab ab"), p("none"), p("x ab"));
    const matches = findInDoc(d, "ab", plain);
    expect(matches.map((m) => [m.from, m.to, m.lineText, m.ranges.length])).toEqual([
      [1, 3, "ab ab", 2],
      [16, 18, "x ab", 1],
    ]);
    expect(d.textBetween(matches[1].from, matches[1].to)).toBe("ab");
  });

  test("a match never spans two runs", () => {
    const d = doc(p("a", marked("b", "strong"), "c"));
    expect(findInDoc(d, "abc", plain)).toEqual([]);
    expect(findInDoc(d, "b", plain).map((m) => m.from)).toEqual([2]);
  });
});

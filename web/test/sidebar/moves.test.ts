import { describe, expect, it } from "vitest";
import { committedName, isNoOpDrop, relocatedPath, renameBoxText } from "../../sidebar/moves";

describe("drop rules", () => {
  it.each([
    ["no source", null, "/v/a", true],
    ["folder onto itself", "/v/a", "/v/a", true],
    ["folder onto itself, trailing slash", "/v/a", "/v/a/", true],
    ["folder into its own subfolder", "/v/a", "/v/a/b/c", true],
    ["folder onto the folder it is in", "/v/a/b", "/v/a", true],
    ["document onto its own folder", "/v/a/x.md", "/v/a", true],
    ["document in the root onto the root", "/v/x.md", "/v", true],
    ["Windows folder into its subfolder", "C:\\v\\a", "C:\\v\\a\\b", true],
    ["folder into a sibling sharing its prefix", "/v/a", "/v/ab", false],
    ["folder into a sibling", "/v/a", "/v/b", false],
    ["folder up to the root", "/v/a/b", "/v", false],
    ["document into another folder", "/v/a/x.md", "/v/b", false],
  ] as const)("%s", (_label, source, target, noOp) => {
    expect(isNoOpDrop(source, target)).toBe(noOp);
  });
});

describe("where the active file goes", () => {
  it.each([
    ["the moved document itself", "/v/a/x.md", "/v/a/x.md", "/v/b/x.md", "/v/b/x.md"],
    ["a document inside a moved folder", "/v/a/sub/x.md", "/v/a", "/v/b/a", "/v/b/a/sub/x.md"],
    ["a document inside a renamed folder", "/v/a/x.md", "/v/a", "/v/新名", "/v/新名/x.md"],
    ["Windows separators", "C:\\v\\a\\s\\x.md", "C:\\v\\a", "C:\\v\\b\\a", "C:\\v\\b\\a\\s\\x.md"],
    ["a sibling sharing the prefix", "/v/ab/x.md", "/v/a", "/v/b/a", null],
    ["an unrelated document", "/v/c/x.md", "/v/a/x.md", "/v/b/x.md", null],
  ] as const)("%s", (_label, active, oldPath, newPath, expected) => {
    expect(relocatedPath(active, oldPath, newPath)).toBe(expected);
  });
});

describe("rename box", () => {
  it.each([
    ["document shown without .md", "document", "草稿.md", "草稿"],
    ["folder shown as is", "folder", "a.md", "a.md"],
  ] as const)("%s", (_label, kind, name, shown) => {
    expect(renameBoxText(kind, name)).toBe(shown);
  });

  it.each([
    ["document renamed", "document", "草稿.md", "  终稿 ", "终稿.md"],
    ["document unchanged", "document", "草稿.md", "草稿", null],
    ["document emptied", "document", "草稿.md", "   ", null],
    ["folder renamed", "folder", "资料", "素材 ", "素材"],
    ["folder unchanged after trimming", "folder", "资料", " 资料 ", null],
    ["vault renamed", "vault", "笔记", "新笔记", "新笔记"],
    ["vault emptied", "vault", "笔记", "", null],
  ] as const)("%s", (_label, kind, oldName, text, expected) => {
    expect(committedName(kind, oldName, text)).toBe(expected);
  });
});

import { describe, expect, it } from "vitest";
import {
  baseName,
  isAbsolutePath,
  joinPath,
  normalizePath,
  parentDir,
  pathKey,
  pathSegments,
  relativePath,
  resolvePath,
  stripMd,
} from "../../app/paths";

describe("path helpers", () => {
  it.each([
    ["C:\\Notes\\a.md", "C:/Notes/a.md"],
    ["/home/w/notes///", "/home/w/notes"],
    ["C:\\Notes\\", "C:/Notes"],
    ["/", "/"],
    ["", ""],
  ])("normalises %j", (input, expected) => expect(normalizePath(input)).toBe(expected));

  it.each([
    ["C:\\Notes", "C:\\Notes\\sub\\a.md", "sub/a.md"],
    ["/v/", "/v/a.md", "a.md"],
    ["/v", "/vault2/a.md", "/vault2/a.md"], // a sibling with a common prefix is not inside
    ["/v", "/v", "/v"],
  ])("relative path of %j / %j", (root, file, expected) => expect(relativePath(root, file)).toBe(expected));

  it.each([
    ["C:\\Notes\\a.md", "C:\\Notes"],
    ["/v/sub/a.md", "/v/sub"],
    ["/a.md", "/"],
    ["a.md", "a.md"],
    ["C:\\Notes\\odd/a.md", "C:\\Notes"], // a backslash anywhere decides the separator
  ])("parent of %j", (path, expected) => expect(parentDir(path)).toBe(expected));

  it.each([
    ["C:\\x", true],
    ["/x", true],
    ["\\\\server\\share", true],
    ["sub/a.md", false],
    [".images/p.png", false],
  ])("is-absolute %j", (path, expected) => expect(isAbsolutePath(path)).toBe(expected));

  it("joins and resolves against a root", () => {
    expect(joinPath("/v/", "/sub/a.md")).toBe("/v/sub/a.md");
    expect(joinPath("C:\\Notes", "\\a.md")).toBe("C:\\Notes/a.md");
    expect(resolvePath("/v", "sub/a.md")).toBe("/v/sub/a.md");
    expect(resolvePath("/v", "C:\\Other\\a.md")).toBe("C:/Other/a.md");
  });

  it("splits, names and keys paths", () => {
    expect(pathSegments("C:\\Notes\\\\sub\\")).toEqual(["C:", "Notes", "sub"]);
    expect(baseName("C:\\Notes\\章节一.md")).toBe("章节一.md");
    expect(stripMd("readme.MD")).toBe("readme");
    expect(stripMd("notes.md.bak")).toBe("notes.md.bak");
    expect(pathKey("C:\\Notes\\A.md")).toBe(pathKey("c:/notes/a.MD"));
  });
});

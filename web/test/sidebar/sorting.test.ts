// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from "vitest";
import type { TreeNode, Vault } from "../../app/types";
import {
  DEFAULT_LIST_SORT,
  DEFAULT_TREE_SORT,
  loadListSort,
  loadTreeSort,
  saveTreeSort,
  sortArticles,
  sortTree,
  visibleVaults,
} from "../../sidebar/sorting";

function file(name: string, modifiedAt = 0, createdAt = 0): TreeNode {
  return { name, path: `/v/${name}`, isDir: false, children: null, modifiedAt, createdAt };
}
function dir(name: string, children: TreeNode[] = [], modifiedAt = 0, createdAt = 0): TreeNode {
  return { name, path: `/v/${name}`, isDir: true, children, modifiedAt, createdAt };
}
const names = (nodes: TreeNode[]) => nodes.map((n) => n.name);

describe("tree sorting", () => {
  it.each([
    // Chinese collation: Han in pinyin order (an 安 < bei 北 < zhong 中) before Latin, Latin case-blind
    ["name asc", { field: "name", dir: "asc" }, ["甲", "中.md", "Beta.md", "安.md", "北.md", "alpha.md"], ["甲", "安.md", "北.md", "中.md", "alpha.md", "Beta.md"]],
    ["name desc keeps folders first", { field: "name", dir: "desc" }, ["a.md", "乙", "b.md", "甲"], ["乙", "甲", "b.md", "a.md"]],
  ] as const)("%s", (_label, sort, input, expected) => {
    const nodes = input.map((n) => (n.endsWith(".md") ? file(n) : dir(n)));
    expect(names(sortTree(nodes, sort))).toEqual(expected);
  });

  it("orders by times and applies the order at every level", () => {
    const tree = [
      file("new.md", 30, 1),
      dir("outer", [file("late.md", 20, 5), dir("inner", [], 9, 9), file("early.md", 10, 6)], 5, 5),
      file("old.md", 10, 2),
    ];
    const byModified = sortTree(tree, { field: "modified", dir: "desc" });
    expect(names(byModified)).toEqual(["outer", "new.md", "old.md"]);
    expect(names(byModified[0].children!)).toEqual(["inner", "late.md", "early.md"]);
    const byCreated = sortTree(tree, { field: "created", dir: "asc" });
    expect(names(byCreated)).toEqual(["outer", "new.md", "old.md"]);
    expect(names(byCreated[0].children!)).toEqual(["inner", "late.md", "early.md"]);
    // the scan result itself is left as it was
    expect(names(tree)).toEqual(["new.md", "outer", "old.md"]);
  });
});

describe("article sorting by word count", () => {
  const files = [file("a.md"), file("b.md"), file("c.md")];
  const words: Record<string, number> = { "/v/a.md": 300, "/v/c.md": 0 };
  it.each([
    ["asc", ["b.md", "c.md", "a.md"]],
    ["desc", ["a.md", "c.md", "b.md"]],
  ] as const)("unknown counts count as -1 (%s)", (dir, expected) => {
    expect(names(sortArticles(files, { field: "words", dir }, (p) => words[p]))).toEqual(expected);
  });
});

describe("vault list", () => {
  const vaults: Vault[] = [
    { name: "中文笔记", path: "/home/u/Notes", lastOpenedAt: 100, createdAt: 10 },
    { name: "Alpha", path: "/home/u/a", lastOpenedAt: 300 },
    { name: "白皮书", path: "/data/book", lastOpenedAt: 0, createdAt: 50 },
  ];
  it.each([
    ["recent", "", ["Alpha", "中文笔记", "白皮书"]],
    ["name", "", ["白皮书", "中文笔记", "Alpha"]],
    // a vault without createdAt counts with its lastOpenedAt
    ["added", "", ["Alpha", "白皮书", "中文笔记"]],
    ["recent", "NOTES", ["中文笔记"]],
    ["name", "/home", ["中文笔记", "Alpha"]],
    ["recent", "白", ["白皮书"]],
    ["recent", "zzz", []],
  ] as const)("order %s, search %j", (order, query, expected) => {
    expect(visibleVaults(vaults, query, order).map((v) => v.name)).toEqual(expected);
  });
});

describe("sort preferences in local storage", () => {
  beforeEach(() => localStorage.clear());
  it.each([
    ["missing", null],
    ["not JSON", "{oops"],
    ["unknown field", JSON.stringify({ field: "size", dir: "asc" })],
    ["unknown direction", JSON.stringify({ field: "name", dir: "up" })],
  ])("falls back to the default when %s", (_label, raw) => {
    if (raw !== null) {
      localStorage.setItem("fileTreeSort", raw);
      localStorage.setItem("centerListSort", raw);
    }
    expect(loadTreeSort()).toEqual(DEFAULT_TREE_SORT);
    expect(loadListSort()).toEqual(DEFAULT_LIST_SORT);
  });

  it("keeps each list's own choice; words is an article-list field only", () => {
    saveTreeSort({ field: "created", dir: "desc" });
    localStorage.setItem("centerListSort", JSON.stringify({ field: "words", dir: "desc" }));
    expect(loadTreeSort()).toEqual({ field: "created", dir: "desc" });
    expect(loadListSort()).toEqual({ field: "words", dir: "desc" });
    localStorage.setItem("fileTreeSort", JSON.stringify({ field: "words", dir: "asc" }));
    expect(loadTreeSort()).toEqual(DEFAULT_TREE_SORT);
  });
});

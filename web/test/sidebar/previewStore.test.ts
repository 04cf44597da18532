import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { countWords } from "../../editor";
import { readerExcerpt } from "../../app/readerExcerpt";
import { loadPreviewReader, usePreviewStore } from "../../app/stores/previewStore";
import { installFakeHost, settle, type FakeHost } from "../app/fakeHost";

interface Read {
  path: string;
  resolve(text: string): void;
  reject(err: string): void;
}

let host: FakeHost;
let reads: Read[];

// Each test uses its own paths: the cache lives for the page's lifetime and is never cleared.
let run = 0;
let dir = "";
const doc = (name: string) => `${dir}/${name}.md`;

// The page loads the preview reader with the editor's code; here it is there from the start.
beforeAll(async () => {
  await loadPreviewReader();
});

beforeEach(() => {
  run += 1;
  dir = `/v${run}`;
  reads = [];
  host = installFakeHost({
    read_file: ({ path }) =>
      new Promise<string>((resolve, reject) => reads.push({ path: path as string, resolve, reject })),
  });
});

// The read queue is the page's own: let every read of a test finish before the next one starts.
afterEach(async () => {
  for (let done = 0; done < reads.length; done++) {
    reads[done].resolve("");
    await settle();
  }
});

const entry = (path: string) => usePreviewStore.getState().cache[path];
const ensure = (path: string, mtime: number) => usePreviewStore.getState().ensure(dir, path, mtime);

describe("preview cache", () => {
  it("keeps at most six reads in flight and starts the next one as each ends, in request order", async () => {
    const paths = Array.from({ length: 9 }, (_, i) => doc(`d${i}`));
    for (const p of paths) ensure(p, 1);
    await settle();
    expect(reads.map((r) => r.path)).toEqual(paths.slice(0, 6));

    reads[1].resolve("第二篇");
    reads[0].reject("read failed");
    await settle();
    expect(reads.map((r) => r.path)).toEqual(paths.slice(0, 8));
    expect(entry(paths[1])).toEqual({ mtime: 1, preview: readerExcerpt("第二篇"), words: countWords("第二篇") });
    // a failed read leaves no entry and the path is no longer loading
    expect(entry(paths[0])).toBeUndefined();
    expect(usePreviewStore.getState().loading.has(paths[0])).toBe(false);
  });

  it("reads again only when the modification time changes, and never twice at once", async () => {
    const p = doc("a");
    ensure(p, 1);
    ensure(p, 2); // still loading: ignored
    await settle();
    reads[0].resolve("旧文");
    await settle();
    ensure(p, 1);
    await settle();
    expect(reads).toHaveLength(1);
    ensure(p, 2);
    await settle();
    expect(reads).toHaveLength(2);
    expect(host.callsOf("read_file")[1]).toEqual({ vaultRoot: dir, path: p });
  });

  it("a save during a read wins: the read's text is discarded", async () => {
    const p = doc("b");
    ensure(p, 7);
    await settle();
    usePreviewStore.getState().updateFromContent(p, "刚保存的新内容");
    reads[0].resolve("磁盘上的旧内容");
    await settle();
    expect(entry(p)).toEqual({ mtime: -1, preview: readerExcerpt("刚保存的新内容"), words: countWords("刚保存的新内容") });
  });

  it("a save keeps the cached modification time", async () => {
    const p = doc("c");
    ensure(p, 3);
    await settle();
    reads[0].resolve("初稿");
    await settle();
    usePreviewStore.getState().updateFromContent(p, "二稿内容");
    expect(entry(p).mtime).toBe(3);
    expect(entry(p).words).toBe(countWords("二稿内容"));
  });
});

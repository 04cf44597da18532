import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SaveScheduler } from "../../app/documentLife";

const fileA = { vaultRoot: "/v", path: "/v/a.md" };
const fileB = { vaultRoot: "/v", path: "/v/b.md" };

function setup(write: () => Promise<void> = async () => {}) {
  const state = {
    text: "",
    dirty: false,
    writes: [] as [string, string][],
    stranded: [] as [string, string][],
    failed: [] as [string, unknown][],
  };
  const scheduler = new SaveScheduler({
    write: async (file, text) => {
      state.writes.push([file.path, text]);
      await write();
    },
    serialize: () => state.text,
    setDirty: (flag) => (state.dirty = flag),
    stranded: (file, text) => state.stranded.push([file.path, text]),
    failed: (file, err) => state.failed.push([file.path, err]),
  });
  const type = (text: string) => {
    state.text = text;
    scheduler.changed();
  };
  return { state, scheduler, type };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("SaveScheduler", () => {
  it("writes 1000 ms after the last change, postponed by continued typing", async () => {
    const { state, scheduler, type } = setup();
    scheduler.attach(fileA);
    type("一");
    await vi.advanceTimersByTimeAsync(900);
    type("一二");
    await vi.advanceTimersByTimeAsync(999);
    expect(state.writes).toEqual([]);
    expect(state.dirty).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(state.writes).toEqual([["/v/a.md", "一二"]]);
    expect(state.dirty).toBe(false);
  });

  it("saves at once when asked, cancelling the timer; clean documents only when forced", async () => {
    const { state, scheduler, type } = setup();
    scheduler.attach(fileA);
    await scheduler.save(false);
    expect(state.writes).toHaveLength(0);
    type("x");
    await scheduler.save(false); // blur or flush
    await vi.advanceTimersByTimeAsync(5000);
    expect(state.writes).toEqual([["/v/a.md", "x"]]);
    await scheduler.save(true); // Ctrl+S
    expect(state.writes).toHaveLength(2);
  });

  it("keeps the panel dirty after a failed write and retries on the next edit", async () => {
    let fail = true;
    const { state, scheduler, type } = setup(async () => {
      if (fail) throw "write failed";
    });
    vi.spyOn(console, "error").mockImplementation(() => {});
    scheduler.attach(fileA);
    type("x");
    await vi.advanceTimersByTimeAsync(1000);
    expect(state.dirty).toBe(true);
    expect(await scheduler.save(false)).toBe(false); // blur retries too
    fail = false;
    type("xy");
    await vi.advanceTimersByTimeAsync(1000);
    expect(state.writes.at(-1)).toEqual(["/v/a.md", "xy"]);
    expect(state.dirty).toBe(false);
    expect(state.stranded).toEqual([]); // the editor still held the text, nothing was stranded
    expect(state.failed).toEqual([
      ["/v/a.md", "write failed"],
      ["/v/a.md", "write failed"],
    ]);
  });

  it("a released file is written no more; its unwritten text is handed back once", async () => {
    const { state, scheduler, type } = setup();
    scheduler.attach(fileA);
    expect(scheduler.release()).toBeNull(); // clean: nothing to hand back
    scheduler.attach(fileA);
    type("删除前写的");
    expect(scheduler.release()).toEqual({ file: fileA, text: "删除前写的" });
    expect(scheduler.release()).toBeNull();
    type("之后又写的");
    expect(await scheduler.save(true)).toBe(true);
    await vi.advanceTimersByTimeAsync(2000);
    expect(state.writes).toEqual([]);
  });

  it("hands on the text of a write that fails after the panel moved to another file", async () => {
    const { state, scheduler, type } = setup(async () => {
      throw "write failed";
    });
    vi.spyOn(console, "error").mockImplementation(() => {});
    scheduler.attach(fileA);
    type("甲的修改");
    const saving = scheduler.save(false);
    scheduler.detach();
    scheduler.attach(fileB);
    expect(await saving).toBe(false);
    expect(state.stranded).toEqual([["/v/a.md", "甲的修改"]]);
  });

  it("stays dirty when the writer typed during the write, then saves the rest", async () => {
    let finish: () => void = () => {};
    const { state, scheduler, type } = setup(() => new Promise<void>((r) => (finish = r)));
    scheduler.attach(fileA);
    type("a");
    const saving = scheduler.save(false);
    type("ab");
    finish();
    await saving;
    expect(state.dirty).toBe(true);
    expect(scheduler.dirty).toBe(true);
    const next = vi.advanceTimersByTimeAsync(1000);
    await vi.advanceTimersByTimeAsync(0);
    finish();
    await next;
    expect(state.writes.map((w) => w[1])).toEqual(["a", "ab"]);
    expect(state.dirty).toBe(false);
  });

  it("writes the old text to the old file when the panel moves to another file", async () => {
    let finish: () => void = () => {};
    const { state, scheduler, type } = setup(() => new Promise<void>((r) => (finish = r)));
    scheduler.attach(fileA);
    type("old");
    const saving = scheduler.save(false);
    scheduler.detach();
    type("typed while loading"); // no file attached: ignored
    scheduler.attach(fileB);
    finish();
    await saving;
    await vi.advanceTimersByTimeAsync(2000);
    expect(state.writes).toEqual([["/v/a.md", "old"]]);
    expect(scheduler.dirty).toBe(false);
  });
});

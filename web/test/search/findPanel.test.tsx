// @vitest-environment happy-dom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { usePanelStore } from "../../app/stores/panelStore";
import { useSearchStore } from "../../app/stores/searchStore";
import { useVaultStore } from "../../app/stores/vaultStore";
import type { FileHits } from "../../app/types";
import { replaceAllInVault, runVaultSearch } from "../../search/actions";
import { FindPanel } from "../../search/FindPanel";
import { installFakeHost, settle } from "../app/fakeHost";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const initial = { panels: usePanelStore.getState(), search: useSearchStore.getState(), vault: useVaultStore.getState() };
let host: HTMLDivElement;
let root: ReturnType<typeof createRoot>;

beforeEach(() => {
  usePanelStore.setState(initial.panels, true);
  useSearchStore.setState(initial.search, true);
  useVaultStore.setState(initial.vault, true);
  useVaultStore.getState().openVault({ name: "书架", path: "/v", lastOpenedAt: 1, lastFile: null });
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  act(() => root.render(<FindPanel />));
});
afterEach(() => {
  act(() => root.unmount());
  host.remove();
});

const labels = () => [...host.querySelectorAll("button, label")].map((e) => e.textContent);

describe("what the panel offers", () => {
  it("hides the replace area while the focused panel is a read-only preview", () => {
    act(() => usePanelStore.getState().openFile("/v/a.md", "a"));
    expect(labels()).toContain("替换");
    act(() => usePanelStore.getState().openInNewPanel("/v/.history/a.md", "a", true));
    expect(labels()).not.toContain("替换");
    act(() => usePanelStore.getState().setFocusedPanel(0));
    expect(labels()).toContain("替换");
  });

  it("has no vault switch in a loose vault, and turns vault scope off when the vault becomes loose", () => {
    act(() => useSearchStore.getState().setOpts({ vaultScope: true }));
    act(() => useSearchStore.getState().setVaultResults([{ file: "a.md", hits: [] }]));
    act(() => useVaultStore.getState().openVault({ name: "a", path: "/x", lastOpenedAt: 1, lastFile: null, kind: "loose" }));
    expect(labels()).not.toContain("搜索当前书架");
    expect(useSearchStore.getState().opts.vaultScope).toBe(false);
    expect(useSearchStore.getState().vaultResults).toEqual([]);
  });
});

describe("vault search while typing", () => {
  it("drops answers to superseded queries and asks the host to stop their scans", async () => {
    const answers: Record<string, (hits: FileHits[]) => void> = {};
    const fake = installFakeHost({
      search_vault: (args) => new Promise((resolve) => (answers[String(args.query)] = resolve)),
    });
    act(() => {
      useSearchStore.getState().setOpts({ vaultScope: true });
      for (const query of ["春", "春天"]) {
        useSearchStore.getState().setQuery(query);
        void runVaultSearch();
      }
    });
    await act(() => settle());
    const ids = fake.callsOf("search_vault").map((a) => a.searchId);
    expect(new Set(ids).size).toBe(2);
    expect(fake.callsOf("cancel_search")).toEqual([{ searchId: ids[0] }]);
    const hit = (file: string): FileHits => ({ file, hits: [{ line_num: 1, line_text: "春天", ranges: [{ start: 0, end: 2 }] }] });
    answers["春天"]([hit("new.md")]);
    await act(() => settle());
    answers["春"]([hit("old.md")]);
    await act(() => settle());
    expect(useSearchStore.getState().vaultResults).toEqual([
      { file: "new.md", hits: [{ line_num: 1, line_text: "春天", ranges: [{ start: 0, end: 2 }] }] },
    ]);
  });
});

describe("vault-wide replacement", () => {
  const hit: FileHits = { file: "a.md", hits: [{ line_num: 1, line_text: "春天", ranges: [{ start: 0, end: 2 }] }] };
  const button = (label: string) =>
    [...document.querySelectorAll<HTMLButtonElement>("button")].find((b) => b.textContent === label);

  it("runs once however often it is confirmed while it runs", async () => {
    let finish = () => {};
    const fake = installFakeHost({
      search_vault: () => [hit],
      replace_in_vault: () => new Promise<number>((resolve) => (finish = () => resolve(1))),
    });
    act(() => {
      useSearchStore.getState().setOpts({ vaultScope: true });
      useSearchStore.getState().setQuery("春天");
    });
    await act(() => runVaultSearch());
    act(() => button("替换")!.click());
    act(() => button("全部替换")!.click());
    act(() => button("确认")!.click());
    await act(() => settle());
    expect(fake.callsOf("replace_in_vault")).toHaveLength(1);
    expect(button("全部替换")!.disabled).toBe(true);
    // Even a caller past the disabled button starts no second rewrite.
    await act(async () => void replaceAllInVault());
    expect(fake.callsOf("replace_in_vault")).toHaveLength(1);
    finish();
    await act(() => settle(30));
    expect(button("全部替换")!.disabled).toBe(false);
    act(() => button("全部替换")!.click());
    act(() => button("确认")!.click());
    await act(() => settle());
    expect(fake.callsOf("replace_in_vault")).toHaveLength(2);
    finish();
    await act(() => settle(30));
  });
});

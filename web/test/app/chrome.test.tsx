// @vitest-environment happy-dom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ConfirmDialog } from "../../app/chrome/ConfirmDialog";
import { ContextMenu } from "../../app/chrome/ContextMenu";
import { Rail } from "../../app/chrome/Rail";
import { StatusBar, wordCountLabel } from "../../app/chrome/StatusBar";
import { TitleBar } from "../../app/chrome/TitleBar";
import { tooltipPosition } from "../../app/chrome/Tooltip";
import { UnsavedCloseDialog } from "../../app/chrome/UnsavedCloseDialog";
import { useAppDialogs } from "../../app/appDialogs";
import { installFakeHost, settle } from "./fakeHost";
import { useLayoutStore } from "../../app/stores/layoutStore";
import { usePanelStore } from "../../app/stores/panelStore";
import { useVaultStore } from "../../app/stores/vaultStore";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const stats = { words: 12345, chars: 0, charsNoSpace: 0, paragraphs: 0, readingMinutes: 0, selectedWords: 0 };

describe("status bar word count", () => {
  it.each([
    ["no statistics", null, "—"],
    ["no selection", stats, "共 12,345 字"],
    ["a selection with words", { ...stats, selectedWords: 1200 }, "1,200 / 12,345 字"],
  ])("reads %s", (_name, value, expected) => expect(wordCountLabel(value)).toBe(expected));
});

describe("tooltip placement", () => {
  const box = { left: 100, top: 50, right: 140, bottom: 70, width: 40, height: 20 } as DOMRect;
  it.each([
    ["bottom", { left: 120, top: 77 }],
    ["top", { left: 120, top: 43 }],
    ["right", { left: 147, top: 60 }],
  ] as const)("%s", (placement, expected) => expect(tooltipPosition(box, placement)).toEqual(expected));
});

describe("rail", () => {
  const initialLayout = useLayoutStore.getState();
  let host: HTMLDivElement;
  let root: ReturnType<typeof createRoot>;
  beforeEach(() => {
    vi.useFakeTimers();
    useLayoutStore.setState(initialLayout, true);
    host = document.createElement("div");
    document.body.append(host);
    root = createRoot(host);
  });
  afterEach(() => {
    act(() => root.unmount());
    host.remove();
    vi.useRealTimers();
  });

  const render = () => act(() => root.render(<Rail />));
  const focusButton = () => host.querySelector<HTMLButtonElement>('[aria-label="专注模式"]')!;
  const press = (holdMs: number) => {
    const button = focusButton();
    act(() => {
      button.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0 }));
    });
    act(() => {
      vi.advanceTimersByTime(holdMs);
    });
    act(() => {
      button.dispatchEvent(new MouseEvent("mouseup", { bubbles: true, button: 0 }));
      button.dispatchEvent(new MouseEvent("click", { bubbles: true, button: 0 }));
    });
  };

  it("a short press toggles focus mode; a 500 ms hold shows everything without toggling back", () => {
    render();
    press(100);
    expect(useLayoutStore.getState().focusMode).toBe(true);
    useLayoutStore.setState({ treeOpen: false, sidebarTab: "outline" });
    press(500);
    expect(useLayoutStore.getState()).toMatchObject({ focusMode: false, sidebarTab: "files", treeOpen: true, paneOpen: true });
  });

  it("offers no history tab for a file opened from outside a vault", () => {
    useVaultStore.getState().openVault({ name: "外部文件", path: "/d", lastOpenedAt: 0, kind: "loose" });
    render();
    expect(host.querySelector('[aria-label="历史记录"]')).toBeNull();
    act(() => useVaultStore.getState().openVault({ name: "书", path: "/v", lastOpenedAt: 0 }));
    expect(host.querySelector('[aria-label="历史记录"]')).not.toBeNull();
  });
});

describe("dialogs and menus", () => {
  let host: HTMLDivElement;
  let root: ReturnType<typeof createRoot>;
  beforeEach(() => {
    host = document.createElement("div");
    document.body.append(host);
    root = createRoot(host);
  });
  afterEach(() => {
    act(() => root.unmount());
    host.remove();
  });

  const key = (k: string) => act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: k })));
  const pressOn = (el: Element) => act(() => void el.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));

  it.each([
    ["Escape", () => key("Escape")],
    ["a press on the overlay", () => pressOn(document.querySelector(".dialog-overlay")!)],
  ])("the confirm dialog cancels on %s and focuses its destructive button", (_name, dismiss) => {
    const onCancel = vi.fn();
    const onConfirm = vi.fn();
    act(() =>
      root.render(
        <ConfirmDialog title="书架目录不存在" confirmLabel="移除" cancelLabel="保留记录" danger onConfirm={onConfirm} onCancel={onCancel} />,
      ),
    );
    expect(document.activeElement?.textContent).toBe("移除");
    pressOn(document.querySelector(".dialog-card")!); // inside the card: nothing
    expect(onCancel).not.toHaveBeenCalled();
    dismiss();
    expect(onCancel).toHaveBeenCalledOnce();
    expect(onConfirm).not.toHaveBeenCalled();
  });

  it("the confirm dialog keeps the focus where the writer moved it when its owner re-renders", () => {
    const first = vi.fn();
    const second = vi.fn();
    const dialog = (onCancel: () => void) => (
      <ConfirmDialog title="书架目录不存在" confirmLabel="移除" cancelLabel="保留记录" danger onConfirm={() => {}} onCancel={onCancel} />
    );
    act(() => root.render(dialog(first)));
    const keep = [...document.querySelectorAll("button")].find((b) => b.textContent === "保留记录")!;
    act(() => keep.focus());
    act(() => root.render(dialog(second)));
    expect(document.activeElement).toBe(keep);
    key("Escape");
    expect([first.mock.calls.length, second.mock.calls.length]).toEqual([0, 1]);
  });

  it("the statistics popover closes when the statistics go and stays closed when they return", () => {
    act(() => usePanelStore.setState({ wordCountStats: stats }));
    act(() => root.render(<StatusBar />));
    const count = host.querySelector<HTMLButtonElement>(".status-btn")!;
    act(() => count.click());
    expect(document.querySelector(".popover")?.textContent).toContain("总字数");
    act(() => usePanelStore.setState({ wordCountStats: null }));
    expect([count.disabled, document.querySelector(".popover")]).toEqual([true, null]);
    act(() => usePanelStore.setState({ wordCountStats: stats }));
    expect(document.querySelector(".popover")).toBeNull();
  });

  it.each([
    ["返回编辑", []],
    ["仍然关闭", ["shell:window_destroy"]],
  ])("the unsaved-close dialog: %s", async (button, commands) => {
    const host = installFakeHost();
    useAppDialogs.setState({ unsavedClose: true });
    act(() => root.render(<UnsavedCloseDialog />));
    const target = [...document.querySelectorAll("button")].find((b) => b.textContent === button)!;
    await act(async () => target.click());
    expect(useAppDialogs.getState().unsavedClose).toBe(false);
    expect(document.querySelector(".dialog-card")).toBeNull();
    expect(host.calls.map((c) => c.cmd)).toEqual(commands);
  });

  it("the context menu runs an item then closes, and closes on a press outside", () => {
    const action = vi.fn();
    const onClose = vi.fn();
    act(() =>
      root.render(<ContextMenu x={10} y={10} items={[{ label: "删除", action, danger: true }, "divider"]} onClose={onClose} />),
    );
    const item = document.querySelector<HTMLButtonElement>(".context-menu-item")!;
    pressOn(item);
    expect(onClose).not.toHaveBeenCalled();
    act(() => item.click());
    expect([action.mock.calls.length, onClose.mock.calls.length]).toEqual([1, 1]);
    pressOn(document.body);
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});

describe("title bar presses", () => {
  type Step = [type: "mousedown" | "mousemove" | "mouseup", screenX: number, detail?: number];
  const down = (x: number, detail = 1): Step => ["mousedown", x, detail];
  const move = (x: number): Step => ["mousemove", x];
  const up = (x: number): Step => ["mouseup", x];

  it.each<[string, Step[], string[]]>([
    ["a press let go where it was", [down(100), up(100)], []],
    ["a press moved less than the threshold", [down(100), move(103), up(103)], []],
    ["a press moved past the threshold", [down(100), move(102), move(105), move(140), up(140)], ["shell:window_start_drag"]],
    ["a double press", [down(100), up(100), down(100, 2), up(100)], ["shell:window_toggle_maximize"]],
    ["a double press that moves", [down(100), up(100), down(100, 2), move(140), up(140)], ["shell:window_toggle_maximize"]],
    ["a triple press", [down(100), up(100), down(100, 2), up(100), down(100, 3), up(100)], ["shell:window_toggle_maximize"]],
  ])("%s", async (_label, steps, expected) => {
    const host = installFakeHost();
    const place = document.createElement("div");
    document.body.append(place);
    const root = createRoot(place);
    act(() => root.render(<TitleBar />));
    const bar = place.querySelector(".titlebar")!;
    for (const [type, screenX, detail] of steps) {
      const target = type === "mousedown" ? bar : window;
      const buttons = type === "mouseup" ? 0 : 1;
      act(() => {
        target.dispatchEvent(new MouseEvent(type, { bubbles: true, button: 0, buttons, screenX, screenY: 10, detail }));
      });
    }
    await settle();
    expect(host.calls.map((c) => c.cmd).filter((cmd) => cmd === "shell:window_start_drag" || cmd === "shell:window_toggle_maximize")).toEqual(expected);
    act(() => root.unmount());
    place.remove();
  });
});

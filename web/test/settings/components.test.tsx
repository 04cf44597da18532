// @vitest-environment happy-dom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useAppDialogs } from "../../app/appDialogs";
import { useDisplayStore } from "../../app/stores/displayStore";
import { FontPicker } from "../../settings/FontPicker";
import { SettingsDialog } from "../../settings/SettingsDialog";
import { FontPopover, ThemePopover } from "../../settings/StatusPopovers";
import { CUSTOM_FALLBACK } from "../../settings/themes";
import { installFakeHost, settle } from "../app/fakeHost";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const initialDisplay = useDisplayStore.getState();
let host: HTMLDivElement;
let root: ReturnType<typeof createRoot>;

beforeEach(() => {
  useDisplayStore.setState(initialDisplay, true);
  useAppDialogs.setState({ settingsOpen: false });
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
});
afterEach(() => {
  act(() => root.unmount());
  host.remove();
});

const buttons = (scope: ParentNode = document) => [...scope.querySelectorAll("button")];
const button = (label: string, scope: ParentNode = document) => buttons(scope).find((b) => b.textContent === label)!;
const key = (k: string) => act(() => window.dispatchEvent(new KeyboardEvent("keydown", { key: k })));

describe("status-bar popovers", () => {
  it("the custom font button needs a remembered name and brings it back", () => {
    installFakeHost();
    act(() => root.render(<FontPopover />));
    expect(button("自定义").disabled).toBe(true);
    act(() => useDisplayStore.setState({ customFontMemo: "楷体" }));
    expect(button("自定义").disabled).toBe(false);
    act(() => button("自定义").click());
    expect(useDisplayStore.getState()).toMatchObject({ customFont: "楷体" });
    expect(button("自定义").getAttribute("aria-checked")).toBe("true");
    expect(buttons().filter((b) => b.getAttribute("aria-checked") === "true").map((b) => b.textContent)).toEqual(["自定义", "小"]);
  });

  it("offers the custom theme only when a set exists, with its accent as the dot", () => {
    installFakeHost();
    let closed = 0;
    act(() => root.render(<ThemePopover onClose={() => closed++} />));
    expect(buttons().map((b) => b.textContent)).toEqual(["云霜", "黑芝", "薄荷", "桃露"]);
    act(() => button("薄荷").click());
    expect([useDisplayStore.getState().theme, closed]).toEqual(["matcha", 1]);
    act(() => useDisplayStore.setState({ customTheme: { ...CUSTOM_FALLBACK, accent: "#123456" } }));
    const custom = button("自设");
    expect((custom.querySelector(".swatch-dot") as HTMLElement).style.background).toMatch(/#123456|rgb\(18, 52, 86\)/i);
    act(() => custom.click());
    expect([useDisplayStore.getState().theme, closed]).toEqual(["custom", 2]);
  });
});

describe("font picker", () => {
  it("shows the loading state, the families in their own faces, and the empty filter result", async () => {
    let answer: (names: string[]) => void = () => {};
    installFakeHost({ list_system_fonts: () => new Promise((r) => (answer = r)) });
    let chosen: string | null = null;
    act(() => root.render(<FontPicker current="" onChoose={(n) => (chosen = n)} />));
    expect(host.textContent).toContain("正在读取系统字体…");
    expect(button("默认（跟随预设）").getAttribute("aria-selected")).toBe("true");
    await act(async () => {
      answer(["DejaVu Serif", "Noto Sans CJK SC"]);
      await settle();
    });
    const option = button("DejaVu Serif");
    expect(option.style.fontFamily).toContain("DejaVu Serif");
    act(() => option.click());
    expect(chosen).toBe("DejaVu Serif");
    const search = host.querySelector("input")!;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(search, "zzz");
      search.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect(host.textContent).toContain("未找到匹配字体");
  });
});

describe("settings dialog", () => {
  it("draws nothing until opened, closes on Escape and opens again on the tab last shown", async () => {
    installFakeHost();
    act(() => root.render(<SettingsDialog />));
    const overlay = () => document.querySelector(".settings-overlay");
    expect(overlay()).toBeNull();
    act(() => useAppDialogs.getState().setSettingsOpen(true));
    expect(overlay()).not.toBeNull();
    expect(buttons(document.querySelector(".settings-tabs")!).map((b) => b.textContent)).toEqual(["外观", "编辑器", "快捷键", "高级", "关于"]);
    expect(document.querySelector(".settings-content")!.getAttribute("aria-label")).toBe("外观");
    act(() => button("编辑器").click());
    key("Escape");
    expect([useAppDialogs.getState().settingsOpen, overlay()]).toEqual([false, null]);
    act(() => useAppDialogs.getState().setSettingsOpen(true));
    expect(document.querySelector(".settings-content")!.getAttribute("aria-label")).toBe("编辑器");
  });

  it("reads the bridge once when the window is drawn, not at each opening", async () => {
    const fake = installFakeHost({ mcp_bridge_status: () => ({ running: false, port: null }) });
    act(() => root.render(<SettingsDialog />));
    await act(() => settle());
    act(() => useAppDialogs.getState().setSettingsOpen(true));
    act(() => useAppDialogs.getState().setSettingsOpen(false));
    act(() => useAppDialogs.getState().setSettingsOpen(true));
    expect([fake.callsOf("mcp_bridge_get_config").length, fake.callsOf("mcp_bridge_status").length]).toEqual([1, 1]);
  });

  it("keeps a half-typed colour in its field, marked, and applies it once it is a colour", async () => {
    installFakeHost();
    useDisplayStore.getState().setMainColor("#90908A");
    act(() => root.render(<SettingsDialog />));
    act(() => useAppDialogs.getState().setSettingsOpen(true));
    act(() => button("自定义主题").click());
    act(() => button("高级微调").click());
    const field = document.querySelector<HTMLInputElement>('input[aria-label="强调色色值"]')!;
    const type = (value: string) =>
      act(() => {
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(field, value);
        field.dispatchEvent(new Event("input", { bubbles: true }));
      });
    type("12345");
    expect([field.getAttribute("aria-invalid"), useDisplayStore.getState().customTheme!.accent]).toEqual(["true", "#90908A"]);
    type("123456");
    expect([field.getAttribute("aria-invalid"), useDisplayStore.getState().customTheme!.accent]).toEqual(["false", "#123456"]);
    expect(document.documentElement.style.getPropertyValue("--accent")).toBe("#123456");
  });
});

// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_DISPLAY } from "../../app/display";
import { useDisplayStore } from "../../app/stores/displayStore";
import { useToastStore } from "../../app/stores/toastStore";
import type { DisplaySettings } from "../../app/types";
import { PORT_RANGE_ERROR, bridgeErrorText, bridgeStatusText, parsePort, useBridgeStore } from "../../settings/bridgeStore";
import { customFontStack, firstQuotedFamily, loadFamily } from "../../settings/fonts";
import { CUSTOM_FALLBACK, deriveCustomTheme } from "../../settings/themes";
import { installFakeHost, settle } from "../app/fakeHost";

const initialDisplay = useDisplayStore.getState();
const initialBridge = useBridgeStore.getState();
const root = document.documentElement;
const inline = (prop: string) => root.style.getPropertyValue(prop);

beforeEach(() => {
  useDisplayStore.setState(initialDisplay, true);
  useBridgeStore.setState(initialBridge, true);
  useToastStore.setState({ message: null });
  root.removeAttribute("style");
  root.removeAttribute("data-theme");
  root.removeAttribute("data-heading-align");
});

const lastSaved = (host: ReturnType<typeof installFakeHost>) => host.callsOf("save_display_settings").at(-1)!.settings as DisplaySettings;

describe("displayStore setters", () => {
  const store = () => useDisplayStore.getState();

  it.each<[string, () => void, Partial<DisplaySettings>, () => unknown, unknown]>([
    ["setFontSize", () => store().setFontSize(20), { fontSize: 20 }, () => inline("--font-size-content"), "20px"],
    ["setEditorWidth", () => store().setEditorWidth(720), { editorWidth: 720 }, () => inline("--editor-max-w"), "720px"],
    ["setLineHeight", () => store().setLineHeight(2.2), { lineHeight: 2.2 }, () => inline("--line-height-content"), "2.2"],
    ["setParaSpacing", () => store().setParaSpacing(0.5), { paraSpacing: 0.5 }, () => inline("--para-spacing"), "0.5em"],
    ["setHeadingAlign", () => store().setHeadingAlign("h1-center"), { headingAlign: "h1-center" }, () => root.getAttribute("data-heading-align"), "h1-center"],
    ["setHeadingAlign left", () => store().setHeadingAlign("left"), { headingAlign: "left" }, () => root.getAttribute("data-heading-align"), null],
    ["setTheme", () => store().setTheme("apricot"), { theme: "apricot" }, () => root.getAttribute("data-theme"), "apricot"],
    ["setIndent", () => store().setIndent(true), { indent: true }, () => null, null],
    ["setVaultView", () => store().setVaultView("grid"), { vaultView: "grid" }, () => null, null],
    ["setVaultSort", () => store().setVaultSort("name"), { vaultSort: "name" }, () => null, null],
    ["setMarkdownInput", () => store().setMarkdownInput(true), { markdownInput: true }, () => null, null],
  ])("%s applies at once and saves the whole record", async (_name, act, patch, applied, expected) => {
    const host = installFakeHost();
    act();
    expect(applied()).toBe(expected);
    await settle();
    const saved = lastSaved(host);
    expect(Object.keys(saved).sort()).toEqual(Object.keys(DEFAULT_DISPLAY).sort());
    expect(saved).toEqual({ ...DEFAULT_DISPLAY, ...patch });
  });

  it("a main colour derives a set with the current tone and switches to it", async () => {
    const host = installFakeHost();
    useDisplayStore.setState({ customMode: "dark" });
    store().setMainColor("#9DB8A8");
    const derived = deriveCustomTheme("#9DB8A8", "dark");
    expect(store()).toMatchObject({ theme: "custom", customMainColor: "#9DB8A8", customTheme: derived });
    expect([root.hasAttribute("data-theme"), inline("--workspace"), inline("--accent")]).toEqual([false, derived.workspace, "#9DB8A8"]);
    store().setThemeMode("light");
    expect(store().customTheme).toEqual(deriveCustomTheme("#9DB8A8", "light"));
    await settle();
    expect(lastSaved(host)).toMatchObject({ theme: "custom", customMode: "light", customTheme: deriveCustomTheme("#9DB8A8", "light") });
  });

  it("enabling the custom theme uses the stored set, else derives one", () => {
    installFakeHost();
    store().enableCustomTheme();
    expect(store().customTheme).toEqual(deriveCustomTheme("#90908A", "light"));
    const own = { ...CUSTOM_FALLBACK, accent: "#123456" };
    store().setCustomTheme(own);
    store().setTheme("dark");
    expect(inline("--accent")).toBe("");
    store().enableCustomTheme();
    expect([store().theme, store().customTheme, inline("--accent")]).toEqual(["custom", own, "#123456"]);
  });

  it("the custom theme without a stored set shows the fallback colours", () => {
    installFakeHost();
    store().setTheme("custom");
    expect([store().customTheme, inline("--workspace"), inline("--text-1")]).toEqual([null, "#EFEFEE", "#4A4A44"]);
  });

  it("a preset font clears the custom one; a custom name is remembered, an empty one is not", () => {
    installFakeHost();
    store().setCustomFont("楷体");
    expect(store()).toMatchObject({ customFont: "楷体", customFontMemo: "楷体" });
    store().setFontFamily("default");
    expect(store()).toMatchObject({ fontFamily: "default", customFont: "", customFontMemo: "楷体" });
    store().setCustomFont("");
    expect(store().customFontMemo).toBe("楷体");
    store().setCustomUiFont("黑体");
    store().setUiFontFamily("default");
    expect(store().customUiFont).toBe("");
  });

  it("says when a choice could not be stored", async () => {
    installFakeHost({
      save_display_settings: () => {
        throw "config save failed";
      },
    });
    store().setFontSize(18);
    await settle();
    expect(useToastStore.getState()).toMatchObject({ message: "保存显示设置失败：config save failed", variant: "err" });
  });

  it.each([
    ["fails", () => Promise.reject("config parse failed"), "读取显示设置失败：config parse failed"],
    ["has nothing stored", () => null, null],
  ])("loading applies the defaults when the host %s", async (_name, answer, toast) => {
    installFakeHost({ get_display_settings: answer });
    useToastStore.setState({ message: null });
    useDisplayStore.setState({ fontSize: 20, theme: "dark" });
    await store().loadDisplaySettings();
    expect([inline("--font-size-content"), root.hasAttribute("data-theme"), store().fontSize, store().theme]).toEqual(["16px", false, 16, "default"]);
    expect(useToastStore.getState().message).toBe(toast);
  });

  it("loading validates, applies in one go and fills the store", async () => {
    installFakeHost({
      get_display_settings: () => ({ fontFamily: "default", fontSize: 20, theme: "matcha", headingAlign: "all-center", paraSpacing: 3, customFont: "楷体" }),
    });
    await store().loadDisplaySettings();
    expect(store()).toMatchObject({ fontSize: 20, theme: "matcha", headingAlign: "all-center", paraSpacing: 1, customFont: "楷体", customFontMemo: "楷体" });
    expect([root.getAttribute("data-theme"), root.getAttribute("data-heading-align"), inline("--font-size-content"), inline("--para-spacing")]).toEqual([
      "matcha",
      "all-center",
      "20px",
      "1em",
    ]);
    expect(inline("--font-content")).toBe('"楷体", system-ui, sans-serif');
  });
});

describe("font stacks", () => {
  it.each([
    ["'Noto Sans SC', 'PingFang SC', system-ui", "Noto Sans SC"],
    ['"Source Han Serif SC", Georgia', "Source Han Serif SC"],
    ['"A \\"quoted\\" name", serif', 'A "quoted" name'],
    ["system-ui, sans-serif", null],
  ])("the first quoted family of %s", (stack, family) => expect(firstQuotedFamily(stack)).toBe(family));

  it("a system family is used as it is: no face stylesheet, no wait on the font set", async () => {
    const load = vi.fn(async () => []);
    Object.defineProperty(document, "fonts", { value: { load }, configurable: true });
    try {
      expect(await loadFamily("Noto Sans SC")).toBe(true);
      expect(load).not.toHaveBeenCalled();
      expect(document.querySelector("link[data-font-face]")).toBeNull();
    } finally {
      delete (document as { fonts?: unknown }).fonts;
    }
  });

  it("a custom name is quoted safely and reads back", () => {
    const stack = customFontStack('Weird "Font" \\ X');
    expect(stack).toBe('"Weird \\"Font\\" \\\\ X", system-ui, sans-serif');
    expect(firstQuotedFamily(stack)).toBe('Weird "Font" \\ X');
  });
});

describe("bridge section", () => {
  const bridge = () => useBridgeStore.getState();

  it.each([
    ["port_in_use: Address already in use", "端口被占用，请改一个端口再启用"],
    ["already running", "桥接已在运行"],
    ["config save failed", "config save failed"],
    [new Error("write token: disk full"), "write token: disk full"],
  ])("shows %s as %s", (err, text) => expect(bridgeErrorText(err)).toBe(text));

  it.each([
    ["17321", 17321],
    [" 1024 ", 1024],
    ["65535", 65535],
    ["1023", null],
    ["65536", null],
    ["80", null],
    ["12.5", null],
    ["1e4", null],
    ["-2000", null],
    ["", null],
  ])("port %j reads as %s", (text, port) => expect(parsePort(text)).toBe(port));

  it.each([
    [{ running: true, port: 2048 }, null, "已运行 · 127.0.0.1:2048"],
    [{ running: false, port: null }, null, "未运行"],
    [{ running: true, port: 2048 }, "桥接已在运行", "桥接已在运行"],
  ])("status %j with error %s reads %s", (status, error, text) => expect(bridgeStatusText(status, error)).toBe(text));

  it("switching on stores the setting first, then starts; switching off stops", async () => {
    const host = installFakeHost({ mcp_bridge_start: ({ port }) => ({ running: true, port }) });
    useBridgeStore.setState({ config: { enabled: false, port: 4000 } });
    await bridge().setEnabled(true);
    expect(host.calls.map((c) => [c.cmd, c.args])).toEqual([
      ["mcp_bridge_set_config", { cfg: { enabled: true, port: 4000 } }],
      ["mcp_bridge_start", { port: 4000 }],
    ]);
    expect(bridge()).toMatchObject({ config: { enabled: true }, status: { running: true, port: 4000 }, error: null, busy: false });
    await bridge().setEnabled(false);
    expect(host.calls.slice(2).map((c) => c.cmd)).toEqual(["mcp_bridge_set_config", "mcp_bridge_stop"]);
    expect(bridge().status).toEqual({ running: false, port: null });
  });

  it("a start that fails leaves the switch off, the bridge not running and says why", async () => {
    const host = installFakeHost({
      mcp_bridge_start: () => {
        throw "port_in_use: Address already in use";
      },
    });
    await bridge().setEnabled(true);
    expect(host.callsOf("mcp_bridge_set_config")).toEqual([{ cfg: { enabled: true, port: 17321 } }]);
    expect(bridge()).toMatchObject({ config: { enabled: false }, status: { running: false }, error: "端口被占用，请改一个端口再启用", busy: false });
  });

  it("a port outside the range is refused without a host call", async () => {
    const host = installFakeHost();
    expect(await bridge().commitPort("80")).toBe(17321);
    expect([bridge().portError, host.calls.length]).toEqual([PORT_RANGE_ERROR, 0]);
    expect(await bridge().commitPort("17321")).toBe(17321);
    expect([bridge().portError, host.calls.length]).toEqual([null, 0]);
  });

  it.each([
    [false, ["mcp_bridge_set_config"]],
    [true, ["mcp_bridge_set_config", "mcp_bridge_stop", "mcp_bridge_start"]],
  ])("a new port (bridge on: %s) is stored and the running bridge moves to it", async (enabled, commands) => {
    const host = installFakeHost({ mcp_bridge_start: ({ port }) => ({ running: true, port }) });
    useBridgeStore.setState({ config: { enabled, port: 4000 } });
    expect(await bridge().commitPort("5000")).toBe(5000);
    expect(host.calls.map((c) => c.cmd)).toEqual(commands);
    expect(host.callsOf("mcp_bridge_set_config")[0]).toEqual({ cfg: { enabled, port: 5000 } });
    if (enabled) expect(bridge().status).toEqual({ running: true, port: 5000 });
  });

  it("loading reads the setting and the status together, and shows a failure", async () => {
    installFakeHost({ mcp_bridge_get_config: () => ({ enabled: true, port: 3000 }), mcp_bridge_status: () => ({ running: true, port: 3000 }) });
    await bridge().load();
    expect(bridge()).toMatchObject({ config: { enabled: true, port: 3000 }, status: { running: true, port: 3000 }, loaded: true });
    installFakeHost({ mcp_bridge_get_config: () => Promise.reject("config parse failed") });
    await bridge().load();
    expect(bridge().error).toBe("config parse failed");
  });
});

describe("system fonts", () => {
  /** The module afresh, with a fake host behind the same fresh module graph. */
  async function freshFonts(handlers: Parameters<typeof installFakeHost>[0]) {
    vi.resetModules();
    const { installFakeHost: install } = await import("../app/fakeHost");
    const host = install(handlers);
    const fonts = await import("../../settings/systemFonts");
    const toasts = (await import("../../app/stores/toastStore")).useToastStore;
    return { host, fonts, toasts };
  }

  it("are read once and filtered without regard to case", async () => {
    const names = ["DejaVu Serif", "Noto Sans CJK SC", "楷体"];
    const { host, fonts } = await freshFonts({ list_system_fonts: () => names });
    expect(await fonts.systemFonts()).toEqual(names);
    await fonts.systemFonts();
    expect(host.callsOf("list_system_fonts")).toHaveLength(1);
    expect(fonts.filterFonts(names, " sans cjk")).toEqual(["Noto Sans CJK SC"]);
    expect(fonts.filterFonts(names, "")).toEqual(names);
  });

  it("a failed read gives an empty list and says why", async () => {
    const { fonts, toasts } = await freshFonts({ list_system_fonts: () => Promise.reject("font enumeration task failed") });
    expect(await fonts.systemFonts()).toEqual([]);
    expect(toasts.getState()).toMatchObject({ message: "读取系统字体失败：font enumeration task failed", variant: "err" });
  });
});

// @vitest-environment happy-dom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { UpdateRow } from "../../app/update/UpdateRow";
import { createProgressCounter, rowText, type UpdateRowState } from "../../app/update/updateRow";
import { installFakeHost, settle, type FakeHost } from "./fakeHost";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe("update row texts", () => {
  it.each<[UpdateRowState, string]>([
    [{ kind: "idle" }, "检查更新"],
    [{ kind: "checking" }, "检查中…"],
    [{ kind: "latest" }, "已是最新版"],
    [{ kind: "failed" }, "检查失败，请稍后重试"],
    [{ kind: "available", version: "1.7.0" }, "发现 1.7.0，立即更新"],
    [{ kind: "downloading", percent: 42 }, "下载中… 42%"],
  ])("%j reads %s", (state, text) => expect(rowText(state)).toBe(text));
});

describe("download percentage", () => {
  it("is received over announced length, rounded; 0 while the length is unknown", () => {
    const count = createProgressCounter();
    expect(count({ event: "Started", contentLength: 3 })).toBe(0);
    expect(count({ event: "Progress", chunkLength: 1 })).toBe(33);
    expect(count({ event: "Progress", chunkLength: 1 })).toBe(67);
    expect(count({ event: "Progress", chunkLength: 1 })).toBe(100);
    const unknown = createProgressCounter();
    unknown({ event: "Started", contentLength: null });
    expect(unknown({ event: "Progress", chunkLength: 500 })).toBe(0);
  });
});

describe("update row", () => {
  let host: FakeHost;
  let container: HTMLDivElement;
  let root: Root;
  const button = () => container.querySelector("button");
  const text = () => container.textContent;
  const press = async () => {
    await act(async () => button()!.click());
    await act(() => settle());
  };

  beforeEach(() => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    container = document.createElement("div");
    document.body.append(container);
    root = createRoot(container);
    act(() => root.render(<UpdateRow />));
  });
  afterEach(() => {
    act(() => root.unmount());
    container.remove();
    vi.restoreAllMocks();
  });

  it("checks on press, is disabled while checking, and tells the result", async () => {
    let answer!: (v: unknown) => void;
    host = installFakeHost({ update_check: () => new Promise((r) => (answer = r)) });
    expect(text()).toBe("检查更新");
    await press();
    expect(text()).toBe("检查中…");
    expect(button()!.disabled).toBe(true);
    await act(async () => answer({ version: null, managed: false }));
    expect(text()).toBe("已是最新版");
    expect(button()!.disabled).toBe(false);
    expect(host.callsOf("update_check")).toHaveLength(1);
  });

  it("shows the failure text for any error", async () => {
    installFakeHost({
      update_check: () => {
        throw "download failed: Could not establish connection";
      },
    });
    await press();
    expect(text()).toBe("检查失败，请稍后重试");
  });

  it("says so when the package manager updates this copy, and offers no install", async () => {
    host = installFakeHost({ update_check: () => ({ version: "1.7.0", managed: true }) });
    await press();
    expect(text()).toBe("发现 1.7.0，请通过系统的软件包管理器更新");
    await press();
    expect(host.callsOf("update_install")).toHaveLength(0);
  });

  it("offers a newer version, then downloads with percentages while disabled, then installs", async () => {
    let finish!: (v: unknown) => void;
    host = installFakeHost({
      update_check: () => ({ version: "1.7.0", managed: false }),
      update_install: () => new Promise((r) => (finish = r)),
    });
    await press();
    expect(text()).toBe("发现 1.7.0，立即更新");
    await press();
    expect(host.callsOf("update_install")).toHaveLength(1);
    const shown: string[] = [];
    for (const p of [
      { event: "Started", contentLength: 200 },
      { event: "Progress", chunkLength: 50 },
      { event: "Progress", chunkLength: 150 },
    ]) {
      await act(async () => host.emit("update:progress", p));
      shown.push(text()!);
      expect(button()!.disabled).toBe(true);
    }
    expect(shown).toEqual(["下载中… 0%", "下载中… 25%", "下载中… 100%"]);
    await act(async () => finish("1.7.0"));
    expect(text()).toBe("已安装 1.7.0，重新启动青帆后生效");
    expect(button()).toBeNull();
  });

  it("shows 已是最新版 when the second check finds nothing, and the failure text when installing fails", async () => {
    let install: () => unknown = () => null;
    installFakeHost({ update_check: () => ({ version: "1.7.0", managed: false }), update_install: () => install() });
    await press();
    await press();
    expect(text()).toBe("已是最新版");
    await press();
    install = () => {
      throw "signature mismatch";
    };
    await press();
    expect(text()).toBe("检查失败，请稍后重试");
  });
});

// The About tab's update row as plain state: what it shows, when it is busy, and the two flows
// (check; check again, download with progress, install) over the host's updater.
import type { Unlisten } from "../transport";

export type UpdateRowState =
  | { kind: "idle" }
  | { kind: "checking" }
  | { kind: "latest" }
  | { kind: "failed" }
  | { kind: "available"; version: string }
  | { kind: "managed"; version: string }
  | { kind: "downloading"; percent: number }
  | { kind: "installed"; version: string };

/** The host's answer to a check: the newer version, and whether the system's package manager owns this copy. */
export interface UpdateCheck {
  version: string | null;
  managed: boolean;
}

export type UpdateProgress =
  | { event: "Started"; contentLength: number | null }
  | { event: "Progress"; chunkLength: number }
  | { event: "Finished" };

export interface UpdaterApi {
  check(): Promise<UpdateCheck>;
  /** Checks once more, then downloads and installs; the installed version, or null when nothing is newer. */
  install(): Promise<string | null>;
  onProgress(callback: (progress: UpdateProgress) => void): Promise<Unlisten>;
}

export function rowText(state: UpdateRowState): string {
  switch (state.kind) {
    case "idle":
      return "检查更新";
    case "checking":
      return "检查中…";
    case "latest":
      return "已是最新版";
    case "failed":
      return "检查失败，请稍后重试";
    case "available":
      return `发现 ${state.version}，立即更新`;
    case "managed":
      return `发现 ${state.version}，请通过系统的软件包管理器更新`;
    case "downloading":
      return `下载中… ${state.percent}%`;
    case "installed":
      return `已安装 ${state.version}，重新启动青帆后生效`;
  }
}

export const isBusy = (state: UpdateRowState) => state.kind === "checking" || state.kind === "downloading";

/** Received over announced length, in whole percent; 0 while the length is unknown. */
export function createProgressCounter() {
  let total: number | null = null;
  let received = 0;
  return (progress: UpdateProgress): number => {
    if (progress.event === "Started") {
      total = progress.contentLength;
      received = 0;
    } else if (progress.event === "Progress") {
      received += progress.chunkLength;
    }
    if (!total) return 0;
    return Math.min(100, Math.round((received / total) * 100));
  };
}

type Set = (state: UpdateRowState) => void;

export async function checkForUpdate(api: UpdaterApi, set: Set): Promise<void> {
  set({ kind: "checking" });
  try {
    const found = await api.check();
    if (!found.version) set({ kind: "latest" });
    else set(found.managed ? { kind: "managed", version: found.version } : { kind: "available", version: found.version });
  } catch (err) {
    console.error("update check failed", err);
    set({ kind: "failed" });
  }
}

export async function installUpdate(api: UpdaterApi, set: Set): Promise<void> {
  set({ kind: "checking" });
  const count = createProgressCounter();
  let unlisten: Unlisten | null = null;
  try {
    unlisten = await api.onProgress((progress) => set({ kind: "downloading", percent: count(progress) }));
    const installed = await api.install();
    set(installed ? { kind: "installed", version: installed } : { kind: "latest" });
  } catch (err) {
    console.error("update install failed", err);
    set({ kind: "failed" });
  } finally {
    unlisten?.();
  }
}

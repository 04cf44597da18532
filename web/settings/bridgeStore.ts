// The automation bridge section: switching the bridge, its port, and what the section shows.
import { create } from "zustand";
import { platform } from "../app/platform";
import type { BridgeStatus, McpBridgeConfig } from "../app/types";

export const DEFAULT_BRIDGE_PORT = 17321;
export const PORT_RANGE_ERROR = "端口需在 1024 – 65535 之间";

/** The host's failure texts as the section shows them. */
export function bridgeErrorText(err: unknown): string {
  const text = err instanceof Error ? err.message : String(err);
  if (text.includes("port_in_use")) return "端口被占用，请改一个端口再启用";
  if (text.includes("already running")) return "桥接已在运行";
  return text;
}

/** The port typed in the field, or null when it is not a whole number from 1024 to 65535. */
export function parsePort(text: string): number | null {
  const trimmed = text.trim();
  if (!/^\d+$/.test(trimmed)) return null;
  const port = Number(trimmed);
  return port >= 1024 && port <= 65535 ? port : null;
}

export function bridgeStatusText(status: BridgeStatus | null, error: string | null): string {
  if (error) return error;
  if (status?.running) return `已运行 · 127.0.0.1:${status.port}`;
  return "未运行";
}

const STOPPED: BridgeStatus = { running: false, port: null };

interface BridgeState {
  config: McpBridgeConfig;
  status: BridgeStatus;
  error: string | null;
  portError: string | null;
  busy: boolean;
  loaded: boolean;
  load(): Promise<void>;
  setEnabled(enabled: boolean): Promise<void>;
  /** Resolves the port the field shows afterwards. */
  commitPort(text: string): Promise<number>;
  openConfigDir(): Promise<void>;
}

export const useBridgeStore = create<BridgeState>()((set, get) => {
  /** One call at a time; a failure is shown in the status row. */
  const run = async (work: () => Promise<void>, onFailure?: () => void) => {
    set({ busy: true });
    try {
      await work();
      set({ error: null });
    } catch (err) {
      onFailure?.();
      set({ error: bridgeErrorText(err) });
    } finally {
      set({ busy: false });
    }
  };
  // A start that failed leaves the switch off and the bridge reported as not running.
  const stopped = () => set((s) => ({ config: { ...s.config, enabled: false }, status: STOPPED }));
  return {
    config: { enabled: false, port: DEFAULT_BRIDGE_PORT },
    status: STOPPED,
    error: null,
    portError: null,
    busy: false,
    loaded: false,
    load: () =>
      run(async () => {
        const [config, status] = await Promise.all([platform.mcp.getConfig(), platform.mcp.status()]);
        set({ config, status, loaded: true });
      }),
    setEnabled: (enabled) =>
      run(async () => {
        const config = { enabled, port: get().config.port };
        // Stored first, so that a start that fails is tried again at the next boot.
        await platform.mcp.setConfig(config);
        set({ config });
        if (enabled) set({ status: await platform.mcp.start(config.port) });
        else {
          await platform.mcp.stop();
          set({ status: STOPPED });
        }
      }, stopped),
    commitPort: async (text) => {
      const { config } = get();
      const port = parsePort(text);
      if (port === null) {
        set({ portError: PORT_RANGE_ERROR });
        return config.port;
      }
      set({ portError: null });
      if (port === config.port) return port;
      let restartFailed = false;
      await run(
        async () => {
          await platform.mcp.setConfig({ ...config, port });
          set({ config: { ...config, port } });
          if (!config.enabled) return;
          restartFailed = true;
          await platform.mcp.stop();
          set({ status: await platform.mcp.start(port) });
          restartFailed = false;
        },
        () => {
          if (restartFailed) stopped();
        },
      );
      return get().config.port;
    },
    openConfigDir: () =>
      run(async () => {
        await platform.mcp.openConfigDir();
      }),
  };
});

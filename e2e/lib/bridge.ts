// The automation bridge of a running application, called as an outside tool calls it.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { freePort, type App } from "./app.ts";

export type BridgeCall = (method: string, route: string, body?: unknown) => Promise<{ status: number; json: Record<string, unknown> }>;

/** Starts the bridge on a free port and gives a caller carrying the token of the discovery file. */
export async function startBridge(app: App): Promise<BridgeCall> {
  const port = await freePort();
  await app.call("mcp_bridge_start", { port });
  const token = readFileSync(join(app.dirs.dataHome, "Velmar/mcp-token"), "utf8").trim();
  return async (method, route, body) => {
    const res = await fetch(`http://127.0.0.1:${port}${route}`, {
      method,
      headers: { "X-Velmar-Token": token, "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    return { status: res.status, json: (await res.json()) as Record<string, unknown> };
  };
}

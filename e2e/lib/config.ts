// Configurations written before the app starts, the way the app itself stores them.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { AppDirs } from "./app.ts";

/**
 * Registers the test's vault as "书架" with `file` (relative to it) as the last session, so the page
 * opens that document at boot; `display` becomes the stored display settings.
 */
export function writeSession(dirs: AppDirs, file: string, display?: Record<string, unknown>): void {
  const data = join(dirs.dataHome, "Velmar");
  mkdirSync(data, { recursive: true });
  const config: Record<string, unknown> = {
    vaults: [{ name: "书架", path: dirs.vault, lastOpenedAt: 1, lastFile: null }],
    last_session: { vaultPath: dirs.vault, filePath: join(dirs.vault, file) },
  };
  // The host needs the two font fields of a stored record; the rest take their defaults.
  if (display) config.display_settings = { fontFamily: "default", fontSize: 16, ...display };
  writeFileSync(join(data, "vaults.json"), JSON.stringify(config));
}

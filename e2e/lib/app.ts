// Launches the real application under WebKitWebDriver with a private home, and talks to it the
// way the page does: commands through the message handler, events through window.__velmarDispatch.
//
//   const app = await launchApp({ vault: { "a.md": "# A" } });
//   await app.call("list_vaults");
//   await app.close();
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, mkdirSync, writeFileSync, rmSync, readFileSync, readdirSync, chmodSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { remote } from "webdriverio";

export const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const appBinary = process.env.VELMAR_BINARY ?? join(repoRoot, "build/velmar");

export type Answer = { ok: unknown } | { err: string };
export type HostEvent = { name: string; payload: unknown };

export interface LaunchOptions {
  // Files of a vault folder created under the temporary home (relative path -> content).
  vault?: Record<string, string>;
  // Extra command-line arguments; "{vault}" is replaced by the vault folder.
  args?: string[];
  // Runs before the app starts, with the prepared folders (e.g. to write a configuration).
  prepare?: (dirs: AppDirs) => void;
  // Extra environment variables for the app.
  env?: Record<string, string>;
}

export interface AppDirs {
  root: string; // everything of this test lives under it
  home: string;
  dataHome: string; // XDG_DATA_HOME; the app's data folder is dataHome/Velmar
  runtimeDir: string; // XDG_RUNTIME_DIR (single-instance socket)
  vault: string;
}

/** A loopback port nothing listens on right now. */
export async function freePort(): Promise<number> {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address() as { port: number };
      server.close(() => resolvePort(port));
    });
  });
}

async function waitForDriver(port: number, driver: ChildProcess): Promise<void> {
  for (let i = 0; i < 200; i++) {
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${driver.exitCode}`);
    try {
      const res = await fetch(`http://127.0.0.1:${port}/status`);
      if (res.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error("WebKitWebDriver did not start");
}

function makeDirs(): AppDirs {
  const root = mkdtempSync(join(tmpdir(), "velmar-e2e-"));
  const dirs: AppDirs = {
    root,
    home: join(root, "home"),
    dataHome: join(root, "home/.local/share"),
    runtimeDir: join(root, "run"),
    vault: join(root, "home/vault"),
  };
  for (const d of [dirs.home, dirs.dataHome, dirs.runtimeDir, dirs.vault]) mkdirSync(d, { recursive: true });
  chmodSync(dirs.runtimeDir, 0o700);
  return dirs;
}

// Processes started with this test's environment: the app and WebKit's helper processes, which
// can outlive the app for a moment (and keep writing their caches into the private home).
function processesOf(dirs: AppDirs): number[] {
  const marker = `XDG_RUNTIME_DIR=${dirs.runtimeDir}\0`;
  const found: number[] = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    try {
      if (readFileSync(`/proc/${entry}/environ`, "latin1").includes(marker)) found.push(Number(entry));
    } catch {
      // gone meanwhile, or not ours
    }
  }
  return found;
}

async function endLeftovers(dirs: AppDirs): Promise<void> {
  for (let i = 0; i < 50 && processesOf(dirs).length > 0; i++) await new Promise((r) => setTimeout(r, 100));
  for (const pid of processesOf(dirs)) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // already gone
    }
  }
}

async function removeDirs(dirs: AppDirs): Promise<void> {
  await endLeftovers(dirs);
  rmSync(dirs.root, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
}

function appEnv(dirs: AppDirs, extra: Record<string, string> = {}): NodeJS.ProcessEnv {
  return {
    ...process.env,
    ...extra,
    HOME: dirs.home,
    XDG_DATA_HOME: dirs.dataHome,
    XDG_CONFIG_HOME: join(dirs.home, ".config"),
    XDG_CACHE_HOME: join(dirs.home, ".cache"),
    XDG_RUNTIME_DIR: dirs.runtimeDir,
  };
}

export class App {
  private constructor(
    readonly browser: WebdriverIO.Browser,
    readonly dirs: AppDirs,
    private readonly driver: ChildProcess,
  ) {}

  static async launch(options: LaunchOptions = {}): Promise<App> {
    const dirs = makeDirs();
    for (const [rel, content] of Object.entries(options.vault ?? {})) {
      const file = join(dirs.vault, rel);
      mkdirSync(dirname(file), { recursive: true });
      writeFileSync(file, content);
    }
    options.prepare?.(dirs);
    const port = await freePort();
    const driver = spawn("WebKitWebDriver", [`--port=${port}`], { env: appEnv(dirs, options.env), stdio: "ignore" });
    try {
      await waitForDriver(port, driver);
      // Like MiniBrowser, the app lets itself be remote-controlled only when asked to.
      const args = ["--automation", ...(options.args ?? []).map((a) => a.replaceAll("{vault}", dirs.vault))];
      const browser = await remote({
        hostname: "127.0.0.1",
        port,
        logLevel: "silent",
        connectionRetryCount: 0,
        capabilities: {
          "wdio:enforceWebDriverClassic": true,
          "webkitgtk:browserOptions": { binary: appBinary, args },
        } as WebdriverIO.Capabilities,
      });
      const app = new App(browser, dirs, driver);
      await browser.waitUntil(async () => (await browser.execute(() => document.readyState)) === "complete", {
        timeout: 20000,
        timeoutMsg: "the page did not load",
      });
      return app;
    } catch (e) {
      driver.kill("SIGKILL");
      await removeDirs(dirs);
      throw e;
    }
  }

  // Runs one host command as the page does; never throws for a command failure.
  async invoke(cmd: string, args?: unknown): Promise<Answer> {
    return this.browser.executeAsync(
      (cmd: string, args: unknown, done: (a: Answer) => void) => {
        (window as any).webkit.messageHandlers.velmar
          .postMessage(args === undefined ? { cmd } : { cmd, args })
          // A large answer comes as a marker whose text is fetched, as the page's transport does.
          .then((v: any) =>
            typeof v?.__velmarAnswer === "string" ? fetch(`/.host/answer/${v.__velmarAnswer}`).then((r) => r.json()) : v,
          )
          .then(
            (v: unknown) => done({ ok: v === undefined ? null : v }),
            (e: any) => done({ err: e && typeof e === "object" && "message" in e ? e.message : String(e) }),
          );
      },
      cmd,
      args,
    );
  }

  // Posts a raw message (anything the page could send) and reports how it settled.
  async postRaw(message: unknown): Promise<Answer> {
    return this.browser.executeAsync((message: unknown, done: (a: Answer) => void) => {
      (window as any).webkit.messageHandlers.velmar.postMessage(message).then(
        (v: unknown) => done({ ok: v === undefined ? null : v }),
        (e: any) => done({ err: e && typeof e === "object" && "message" in e ? e.message : String(e) }),
      );
    }, message);
  }

  async call<T = unknown>(cmd: string, args?: unknown): Promise<T> {
    const answer = await this.invoke(cmd, args);
    if ("err" in answer) throw new Error(`${cmd} failed: ${answer.err}`);
    return answer.ok as T;
  }

  // Replaces the page's event dispatcher with a recorder.
  async recordEvents(): Promise<void> {
    await this.browser.execute(() => {
      const w = window as any;
      w.__velmarEvents = [];
      w.__velmarDispatch = (name: string, payload: unknown) => w.__velmarEvents.push({ name, payload });
    });
  }

  async events(): Promise<HostEvent[]> {
    return this.browser.execute(() => (window as any).__velmarEvents ?? []);
  }

  async waitForEvent(name: string, timeout = 10000): Promise<HostEvent> {
    let found: HostEvent | undefined;
    await this.browser.waitUntil(
      async () => {
        found = (await this.events()).find((e) => e.name === name);
        return found !== undefined;
      },
      { timeout, timeoutMsg: `no ${name} event` },
    );
    return found!;
  }

  // Starts the program a second time with the same user folders; resolves with its exit code.
  async launchAgain(args: string[], cwd = this.dirs.home): Promise<number | null> {
    const child = spawn(appBinary, args, { env: appEnv(this.dirs), cwd, stdio: "ignore" });
    return new Promise((r) => child.once("exit", (code) => r(code)));
  }

  // Process id of the application started by the driver, or undefined once it has ended.
  appPid(): number | undefined {
    for (const entry of readdirSync("/proc")) {
      if (!/^\d+$/.test(entry)) continue;
      try {
        const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
        const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
        if (Number(fields[1]) === this.driver.pid && fields[0] !== "Z") return Number(entry);
      } catch {
        // gone meanwhile
      }
    }
    return undefined;
  }

  async close(): Promise<void> {
    try {
      await this.browser.deleteSession();
    } catch {
      // the app may have ended already
    }
    this.driver.kill("SIGTERM");
    // A driver ended by a signal has no exit code, only a signal code.
    const ended = () => this.driver.exitCode !== null || this.driver.signalCode !== null;
    await new Promise((r) => (ended() ? r(null) : this.driver.once("exit", r)));
    await removeDirs(this.dirs);
  }
}

export const launchApp = (options?: LaunchOptions) => App.launch(options);

/**
 * Registers the vault as 书架 with `file` (default `a.md`) as its last session, so the page opens
 * that file at boot; `display` becomes the stored display settings.
 */
export function withSession(dirs: AppDirs, file = "a.md", display?: Record<string, unknown>): void {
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

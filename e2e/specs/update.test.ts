// The About tab's update row against a signed feed served from 127.0.0.1 by the test: the same
// version, a newer one downloaded with its percentages and installed into the test's own user
// folder, a tampered archive or signature refused with nothing replaced, and an unreachable feed.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { generateKeyPairSync, randomBytes, sign } from "node:crypto";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readlinkSync, rmSync, writeFileSync, chmodSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { App, launchApp, type AppDirs } from "../lib/app.ts";
import { clickText, screenshot, until, writeConfig } from "../lib/page.ts";

const appId = "app.velmar.Velmar";
const keys = generateKeyPairSync("ed25519");
const publicKey = Buffer.from(keys.publicKey.export({ format: "jwk" }).x!, "base64url").toString("base64");

/** A release archive laid out as `make update-archive` makes it. */
function releaseArchive(version: string): Buffer {
  const dir = mkdtempSync(join(tmpdir(), "velmar-release-"));
  try {
    const put = (rel: string, content: string) => {
      mkdirSync(join(dir, "tree", rel, ".."), { recursive: true });
      writeFileSync(join(dir, "tree", rel), content);
    };
    put("VERSION", `${version}\n`);
    put("bin/velmar", "#!/bin/sh\n");
    chmodSync(join(dir, "tree/bin/velmar"), 0o755);
    put(`share/applications/${appId}.desktop`, `[Desktop Entry]\nType=Application\nName=Velmar\nExec=velmar %F\n`);
    put(`share/icons/hicolor/scalable/apps/${appId}.svg`, "<svg/>");
    // Incompressible, so the archive arrives in several chunks.
    writeFileSync(join(dir, "tree/share/velmar-padding.bin"), randomBytes(512 * 1024));
    execFileSync("tar", ["-czf", join(dir, "a.tar.gz"), "-C", join(dir, "tree"), "."]);
    return readFileSync(join(dir, "a.tar.gz"));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** The feed server: what latest.json announces and what the archive address answers. */
class Feed {
  server!: Server;
  feed = "";
  archive = Buffer.alloc(0);
  feedDelayMs = 0;

  async start() {
    this.server = createServer((req, res) => {
      if (req.url === "/latest.json") {
        setTimeout(() => res.end(this.feed), this.feedDelayMs);
      } else if (req.url === "/velmar.tar.gz") {
        res.writeHead(200, { "Content-Length": this.archive.length });
        // In pieces with pauses, so the page shows more than one percentage.
        const pieces = 8;
        const size = Math.ceil(this.archive.length / pieces);
        let i = 0;
        const next = () => {
          if (i >= pieces) return res.end();
          res.write(this.archive.subarray(i * size, (i + 1) * size));
          i++;
          setTimeout(next, 150);
        };
        next();
      } else {
        res.writeHead(404).end();
      }
    });
    await new Promise<void>((r) => this.server.listen(0, "127.0.0.1", r));
  }
  get url() {
    return `http://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }
  publish(version: string, tamper: "none" | "archive" | "signature" = "none") {
    this.archive = releaseArchive(version);
    let signature = sign(null, this.archive, keys.privateKey);
    if (tamper === "signature") signature = Buffer.from(signature.map((b, i) => (i === 0 ? b ^ 1 : b)));
    if (tamper === "archive") this.archive[this.archive.length >> 1] ^= 1;
    this.feed = JSON.stringify({ version, url: `${this.url}/velmar.tar.gz`, signature: signature.toString("base64") });
  }
  stop() {
    this.server.closeAllConnections();
    this.server.close();
  }
}

const rowText = (app: App) => app.browser.execute(() => document.querySelector(".update-row")?.textContent ?? "");
const rowDisabled = (app: App) =>
  app.browser.execute(() => (document.querySelector(".update-row") as HTMLButtonElement | null)?.disabled ?? null);

async function openAbout(feedUrl: string): Promise<App> {
  const prepare = (dirs: AppDirs) => writeConfig(dirs, { vaults: [], update: { feedUrl, publicKey } });
  const app = await launchApp({ prepare });
  await clickText(app, ".titlebar button", "设置");
  await clickText(app, ".settings-tabs button", "关于");
  await until(app, "the update row", async () => (await rowText(app)) === "检查更新");
  return app;
}

/** Every text the row shows from now on, in order. */
const recordRow = (app: App) =>
  app.browser.execute(() => {
    const seen: string[] = [];
    (window as unknown as { __rowTexts: string[] }).__rowTexts = seen;
    const row = document.querySelector(".about-rows")!;
    new MutationObserver(() => {
      const text = document.querySelector(".update-row")?.textContent ?? "";
      if (seen.at(-1) !== text) seen.push(text);
    }).observe(row, { subtree: true, childList: true, characterData: true });
  });
const recorded = (app: App) => app.browser.execute(() => (window as unknown as { __rowTexts: string[] }).__rowTexts);

const installRoot = (app: App) => join(app.dirs.dataHome, appId);

describe("update row", () => {
  const feed = new Feed();
  let app: App;
  before(() => feed.start());
  after(async () => {
    await app?.close();
    feed.stop();
  });

  it("says 已是最新版 for the running version, disabled while it checks", async () => {
    feed.publish("1.6.5");
    feed.feedDelayMs = 800;
    app = await openAbout(`${feed.url}/latest.json`);
    await clickText(app, ".update-row", "检查更新");
    await until(app, "checking", async () => (await rowText(app)) === "检查中…");
    assert.equal(await rowDisabled(app), true);
    await until(app, "the result", async () => (await rowText(app)) === "已是最新版");
    assert.equal(await rowDisabled(app), false);
    feed.feedDelayMs = 0;
  });

  it("refuses a tampered archive or signature with the failure text and replaces nothing", async () => {
    for (const tamper of ["archive", "signature"] as const) {
      feed.publish("1.7.0", tamper);
      await clickText(app, ".update-row", (await rowText(app)) || "检查更新");
      await until(app, "the offer", async () => (await rowText(app)) === "发现 1.7.0，立即更新");
      await clickText(app, ".update-row", "发现 1.7.0，立即更新");
      await until(app, `refusal of a tampered ${tamper}`, async () => (await rowText(app)) === "检查失败，请稍后重试", 20000);
      assert.equal(existsSync(join(installRoot(app), "current")), false, tamper);
      assert.equal(existsSync(join(installRoot(app), "versions/1.7.0")), false, tamper);
    }
  });

  it("downloads a newer version with rising percentages, then installs it beside the running one", async () => {
    feed.publish("1.7.0");
    await clickText(app, ".update-row", "检查失败，请稍后重试");
    await until(app, "the offer", async () => (await rowText(app)) === "发现 1.7.0，立即更新");
    await screenshot(app, "update-offer");
    await recordRow(app);
    // Enter on the focused action starts it, like a click.
    await app.browser.execute(() => (document.querySelector(".update-row") as HTMLElement).focus());
    await app.browser.keys("Enter");
    await until(app, "downloading", async () => (await rowText(app)).startsWith("下载中… "), 10000);
    assert.equal(await rowDisabled(app), true);
    await screenshot(app, "update-downloading");
    await until(app, "installed", async () => (await rowText(app)) === "已安装 1.7.0，重新启动青帆后生效", 30000);
    const percents = (await recorded(app))
      .map((t) => /^下载中… (\d+)%$/.exec(t)?.[1])
      .filter((p): p is string => p !== undefined)
      .map(Number);
    assert.ok(percents.length >= 3, `percentages seen: ${percents}`);
    assert.deepEqual(percents, [...percents].sort((a, b) => a - b), `percentages rise: ${percents}`);
    assert.equal(percents.at(-1), 100);
    assert.equal(readlinkSync(join(installRoot(app), "current")), "versions/1.7.0");
    assert.equal(readFileSync(join(installRoot(app), "current/VERSION"), "utf8"), "1.7.0\n");
    await screenshot(app, "update-installed");
  });

  it("gives the failure text when the feed cannot be reached", async () => {
    await app.close();
    app = await openAbout("http://127.0.0.1:9/latest.json");
    await clickText(app, ".update-row", "检查更新");
    await until(app, "the failure", async () => (await rowText(app)) === "检查失败，请稍后重试", 20000);
  });
});

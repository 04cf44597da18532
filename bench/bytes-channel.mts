// 20 MiB from the page to disk through the real channel, as an export writes its file: the page
// holds the bytes in a Uint8Array and calls write_binary_file the way its transport does (the bytes
// uploaded through the page's scheme, then the command message naming them). Run from e2e/ (its
// node_modules provide tsx and WebdriverIO) under a display, by bench-bytes.sh.
//
//   time    inside the page, from the start of the call to its answer (the file written and closed);
//   cpu     processor time the application's processes (host, web, network) spent on the call: on a
//           busy machine the wall-clock time is mostly waiting for a turn on a processor;
//   memory  how far the host process's peak resident memory rose above what it used before the
//           call (the kernel's high-water mark is reset first); the web process's rise is shown too.
//
// Reference, in the same run, one write after every round: Python writing the same number of bytes
// to a file. Usage: bytes-channel.mts FIGURES_FILE
import { execFileSync } from "node:child_process";
import { readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { launchApp } from "../e2e/lib/app.ts";

const SIZE = 20 * 1024 * 1024;
const ROUNDS = 3;
const figuresPath = process.argv[2]!;

function kib(pid: number, field: string): number {
  const m = readFileSync(`/proc/${pid}/status`, "utf8").match(new RegExp(`^${field}:\\s+(\\d+) kB`, "m"));
  return m ? Number(m[1]) : 0;
}
function resetPeak(pid: number) {
  writeFileSync(`/proc/${pid}/clear_refs`, "5");
}
function children(pid: number): number[] {
  try {
    return readFileSync(`/proc/${pid}/task/${pid}/children`, "utf8").trim().split(/\s+/).filter(Boolean).map(Number);
  } catch {
    return [];
  }
}
/** User and system time of the processes, in milliseconds. */
function cpuMs(pids: number[]): number {
  const tick = 1000 / Number(execFileSync("getconf", ["CLK_TCK"]).toString());
  return pids.reduce((sum, pid) => {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return sum + (Number(fields[11]) + Number(fields[12])) * tick;
  }, 0);
}
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;

/** Python writing the same number of bytes to a file, in milliseconds. */
function pythonWrite(path: string): number {
  const script = "import sys,time\ndata=bytes(int(sys.argv[2]))\nt=time.perf_counter()\nf=open(sys.argv[1],'wb'); f.write(data); f.close()\nprint((time.perf_counter()-t)*1000)";
  return Number(execFileSync("python3", ["-c", script, path, String(SIZE)]).toString());
}

const app = await launchApp();
try {
  const host = app.appPid();
  if (!host) throw new Error("the application is not running");
  const helpers = children(host);
  const web = helpers.filter((pid) => readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("WebKitWebProcess"));
  const all = [host, ...helpers];
  const target = join(app.dirs.root, "export.bin");
  const times: number[] = [];
  const cpu: number[] = [];
  const hostCpu: number[] = [];
  const hostRise: number[] = [];
  const webRise: number[] = [];
  const reference: number[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    // The page's bytes exist before the call, as an export's do.
    await app.browser.execute((size: number) => {
      const data = new Uint8Array(size);
      for (let i = 0; i < size; i += 4096) data[i] = i & 255;
      (window as any).__exportBytes = data;
    }, SIZE);
    const before = { host: kib(host, "VmRSS"), web: web.map((p) => kib(p, "VmRSS")) };
    resetPeak(host);
    web.forEach(resetPeak);
    const cpuBefore = cpuMs(all);
    const hostCpuBefore = cpuMs([host]);
    const ms = await app.browser.executeAsync((path: string, done: (r: number | string) => void) => {
      const data = (window as any).__exportBytes as Uint8Array;
      const start = performance.now();
      // As the page's transport sends it: with the size, so the host makes its buffer once.
      fetch("/.host/upload", { method: "POST", headers: { "X-Upload-Length": String(data.byteLength) }, body: data })
        .then((r) => r.text())
        .then((id) =>
          (window as any).webkit.messageHandlers.velmar.postMessage({ cmd: "write_binary_file", args: { path }, bytes: { data: id } }),
        )
        .then(
          () => done(performance.now() - start),
          (e: any) => done(String(e?.message ?? e)),
        );
    }, target);
    if (typeof ms !== "number") throw new Error(`write_binary_file failed: ${ms}`);
    if (statSync(target).size !== SIZE) throw new Error("the file does not hold the bytes sent");
    times.push(ms);
    cpu.push(cpuMs(all) - cpuBefore);
    hostCpu.push(cpuMs([host]) - hostCpuBefore);
    hostRise.push((kib(host, "VmHWM") - before.host) * 1024);
    webRise.push(web.reduce((sum, p, i) => sum + (kib(p, "VmHWM") - before.web[i]!) * 1024, 0));
    await app.browser.execute(() => delete (window as any).__exportBytes);
    reference.push(pythonWrite(join(app.dirs.root, "reference.bin")));
  }

  const ms = median(times);
  const rise = median(hostRise);
  console.log(
    `  processor time of the application's processes for the call: ${median(cpu).toFixed(0)} ms, ` +
      `of which the host ${median(hostCpu).toFixed(0)} ms`,
  );
  console.log(`  web process peak memory rise: ${(median(webRise) / SIZE).toFixed(2)}x the file`);
  // bench-bytes.sh prints the verdicts: "<channel ms> <reference ms> <host peak rise MiB>".
  writeFileSync(figuresPath, `${ms.toFixed(0)} ${median(reference).toFixed(0)} ${(rise / 1048576).toFixed(0)}\n`);
} finally {
  await app.close();
}


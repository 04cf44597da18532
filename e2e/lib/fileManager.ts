// A stand-in desktop file manager on the test session bus, so specs can see what the app asked it
// to show (the app talks to the freedesktop FileManager1 service, as it does on a real desktop).
import { spawn, type ChildProcess } from "node:child_process";
import { createInterface } from "node:readline";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

export interface FileManagerRequest {
  method: string;
  uris: string[];
}

export class FakeFileManager {
  readonly requests: FileManagerRequest[] = [];
  private constructor(private readonly child: ChildProcess) {}

  /** Owns the service name; resolves once requests reach it. */
  static start(): Promise<FakeFileManager> {
    const script = join(dirname(fileURLToPath(import.meta.url)), "file-manager.py");
    // The system interpreter: its GObject bindings come from the distribution's packages.
    const child = spawn("/usr/bin/python3", [script], { stdio: ["ignore", "pipe", "inherit"] });
    const manager = new FakeFileManager(child);
    return new Promise((resolve, reject) => {
      child.once("exit", (code) => reject(new Error(`the stand-in file manager exited (${code})`)));
      createInterface({ input: child.stdout! }).on("line", (line) => {
        if (line === "ready") resolve(manager);
        else manager.requests.push(JSON.parse(line) as FileManagerRequest);
      });
    });
  }

  stop(): void {
    this.child.removeAllListeners("exit");
    this.child.kill();
  }
}

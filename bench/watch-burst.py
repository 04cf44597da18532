#!/usr/bin/env python3
"""Drives the harness's watcher through bursts of writes and reports events and peak memory;
exits 1 when the first change of a file was never reported.

usage: watch-burst.py HARNESS WORK_DIR
"""
import json
import os
import subprocess
import sys
import threading
import time


def peak_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def main():
    harness, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    proc = subprocess.Popen([harness], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    files, tree, missed = {}, [0], [0]
    answered = threading.Event()

    def reader():
        for line in proc.stdout:
            msg = json.loads(line)
            if msg.get("event") == "fs-file-changed":
                for p in msg["payload"]:
                    files[p] = files.get(p, 0) + 1
            elif msg.get("event") == "fs-changed":
                tree[0] += 1
            elif "id" in msg:
                answered.set()

    threading.Thread(target=reader, daemon=True).start()
    proc.stdin.write(json.dumps({"id": 1, "cmd": "start_watch", "args": {"path": work}}) + "\n")
    answered.wait(10)
    before = peak_kb(proc.pid)

    def burst(label, paths):
        files.clear()
        tree[0] = 0
        start = time.monotonic()
        for p in paths:
            with open(p, "w") as f:
                f.write("burst\n")
        deadline = time.monotonic() + 20
        wanted = set(paths)
        while not wanted <= files.keys() and time.monotonic() < deadline:
            time.sleep(0.01)
        took = time.monotonic() - start
        missing = len(wanted - files.keys())
        missed[0] += missing
        print(f"  {label}: {len(paths)} writes in {took:.2f} s, fs-file-changed for {len(files)} files "
              f"({sum(files.values())} reports), fs-changed {tree[0]}, first change missing for {missing}, "
              f"peak memory {peak_kb(proc.pid)} KB (at start {before} KB)")

    burst("1000 new files", [os.path.join(work, f"n{i}.md") for i in range(1000)])
    burst("1000 writes to one file", [os.path.join(work, "same.md")] * 1000)
    burst("1000 files again", [os.path.join(work, f"n{i}.md") for i in range(1000)])
    proc.stdin.close()
    proc.wait(10)
    print(f"  every changed file reported: {'met' if missed[0] == 0 else 'MISSED'}")
    sys.exit(1 if missed[0] else 0)


if __name__ == "__main__":
    main()

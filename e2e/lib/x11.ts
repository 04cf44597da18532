// Drives the test's X display the way a user does, through xdotool.
import { execFile } from "node:child_process";
import { promisify } from "node:util";

const run = promisify(execFile);

export async function xdotool(...args: string[]): Promise<string> {
  return (await run("xdotool", args)).stdout.trim();
}

/** The first visible window with exactly this title, waiting for it to appear. */
export async function windowByTitle(title: string): Promise<string> {
  return (await xdotool("search", "--sync", "--onlyvisible", "--name", `^${title}$`)).split("\n")[0];
}

export interface Geometry {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Position and size of a window's outer frame on the screen. */
export async function windowGeometry(id: string): Promise<Geometry> {
  const fields = Object.fromEntries((await xdotool("getwindowgeometry", "--shell", id)).split("\n").map((l) => l.split("=")));
  return { x: Number(fields.X), y: Number(fields.Y), width: Number(fields.WIDTH), height: Number(fields.HEIGHT) };
}

/** Presses the left button at one point, moves to another and lets go. */
export async function drag(from: [number, number], to: [number, number]): Promise<void> {
  await xdotool("mousemove", "--sync", String(from[0]), String(from[1]));
  await xdotool("mousedown", "1");
  await xdotool("mousemove", "--sync", String(to[0]), String(to[1]));
  await xdotool("mouseup", "1");
}

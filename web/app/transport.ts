// The only module that knows how the page reaches its host. On Linux that is WebKit's script message
// handler with reply; events arrive through window.__velmarDispatch, which must exist before any other
// page code runs (main.tsx imports this module first). Another host only needs another Transport.

import { readJsonItems } from "./jsonItems";

export type Unlisten = () => void;
export type EventCallback = (payload: unknown) => void;

export interface Transport {
  /**
   * Byte arguments arrive in `args` as Uint8Array and keep that meaning however the transport carries
   * them (WebKit's: uploaded through the page's scheme; one that can only send JSON: arrays of numbers).
   */
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  /**
   * A command that answers a JSON array: its items go to `onItems` in order, a run at a time, so a
   * very large answer is never parsed in one piece. `onItems` returning false ends the reading.
   */
  invokeItems(cmd: string, args: Record<string, unknown>, onItems: (items: unknown[]) => boolean | void): Promise<void>;
  listen(event: string, callback: EventCallback): Promise<Unlisten>;
}

interface WebKitHandler {
  postMessage(message: unknown): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, WebKitHandler | undefined> };
    __velmarDispatch?: (name: string, payload: unknown) => void;
  }
}

/** WebKit may hand a rejection over as an Error; the page only ever sees the plain error string. */
export function errorText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason && typeof reason === "object" && "message" in reason) {
    const message = (reason as { message: unknown }).message;
    if (typeof message === "string") return message;
  }
  return String(reason);
}

/** Listener table shared by every transport whose host pushes events by calling a dispatch function. */
export function createEventHub() {
  const listeners = new Map<string, Set<EventCallback>>();
  return {
    dispatch(name: string, payload: unknown) {
      const set = listeners.get(name);
      if (!set) return;
      for (const callback of [...set]) {
        try {
          callback(payload);
        } catch (err) {
          console.error(`listener for ${name} failed`, err);
        }
      }
    },
    listen(name: string, callback: EventCallback): Promise<Unlisten> {
      let set = listeners.get(name);
      if (!set) listeners.set(name, (set = new Set()));
      // A wrapper per subscription, so subscribing one function twice still gives two unsubscribers.
      const entry: EventCallback = (payload) => callback(payload);
      set.add(entry);
      return Promise.resolve(() => {
        set.delete(entry);
      });
    },
  };
}

// WebKitGTK's message channel turns typed arrays into plain objects, and large answers built as
// JavaScript values would hold the host's window for seconds. Both go through the page's own scheme
// instead: bytes are uploaded first and named in the message's `bytes`; a large answer comes as a
// marker whose text the page fetches.
const EXCHANGE = "/.host/";

async function upload(bytes: Uint8Array): Promise<string> {
  // The page never makes shared buffers, so the bytes are a plain ArrayBuffer view.
  // WebKit sends no Content-Length for it: the size lets the host make its buffer once.
  const response = await fetch(`${EXCHANGE}upload`, {
    method: "POST",
    headers: { "X-Upload-Length": String(bytes.byteLength) },
    body: bytes as Uint8Array<ArrayBuffer>,
  });
  if (!response.ok) throw new Error(`upload failed: ${response.status}`);
  return response.text();
}

/** The message for a command: byte arguments uploaded and named by id. */
async function message(cmd: string, args: Record<string, unknown>): Promise<Record<string, unknown>> {
  const plain: Record<string, unknown> = {};
  const bytes: Record<string, string> = {};
  for (const [key, value] of Object.entries(args)) {
    if (value instanceof Uint8Array) bytes[key] = await upload(value);
    else plain[key] = value;
  }
  return Object.keys(bytes).length > 0 ? { cmd, args: plain, bytes } : { cmd, args: plain };
}

/** The answer as the page uses it: nothing is null, a marker is fetched and parsed here. */
export async function fromHost(value: unknown): Promise<unknown> {
  if (value === undefined) return null;
  const answer = (value as { __velmarAnswer?: unknown } | null)?.__velmarAnswer;
  if (typeof answer !== "string") return value;
  const response = await fetch(`${EXCHANGE}answer/${answer}`);
  if (!response.ok) throw new Error(`answer lost: ${response.status}`);
  return response.json();
}

// The host answers the boot's first questions with the page itself (an application/json script
// element): the first render then waits for no round trip, and the window's first frame already
// shows the page. Each answer is used once, and only by calls made before the page's first task
// ends (the boot's own); later calls go to the host.
const BOOT_ANSWERS_ID = "velmar-boot";
let bootAnswers: Map<string, unknown> | null = null;

function takeBootAnswer(cmd: string): { value: unknown } | null {
  if (!bootAnswers) {
    bootAnswers = new Map();
    const element = typeof document !== "undefined" ? document.getElementById(BOOT_ANSWERS_ID) : null;
    if (element) {
      element.remove();
      setTimeout(() => bootAnswers?.clear());
      try {
        for (const [name, value] of Object.entries(JSON.parse(element.textContent ?? "{}") as object)) bootAnswers.set(name, value);
      } catch (err) {
        console.error("boot answers unreadable", err);
      }
    }
  }
  if (!bootAnswers.has(cmd)) return null;
  const value = bootAnswers.get(cmd);
  bootAnswers.delete(cmd);
  return { value };
}

function createWebKitTransport(): Transport {
  const hub = createEventHub();
  if (typeof window !== "undefined") window.__velmarDispatch = hub.dispatch;
  // Messages leave in call order, even when an earlier one still uploads its bytes: the host runs
  // commands in the order they arrive.
  let posting: Promise<unknown> = Promise.resolve();
  const post = (cmd: string, args: Record<string, unknown>): Promise<unknown> => {
    const handler = typeof window !== "undefined" ? window.webkit?.messageHandlers?.velmar : undefined;
    if (!handler) return Promise.reject("host unavailable");
    const posted = posting.then(async () => ({ reply: handler.postMessage(await message(cmd, args)) }));
    posting = posted.catch(() => undefined);
    return posted.then(({ reply }) => reply);
  };
  return {
    invoke(cmd, args = {}) {
      const handed = Object.keys(args).length === 0 ? takeBootAnswer(cmd) : null;
      if (handed) return Promise.resolve(handed.value ?? null);
      return post(cmd, args)
        .then(fromHost)
        .catch((reason) => Promise.reject(errorText(reason)));
    },
    async invokeItems(cmd, args, onItems) {
      try {
        const reply = await post(cmd, args);
        const answer = (reply as { __velmarAnswer?: unknown } | null)?.__velmarAnswer;
        if (typeof answer !== "string") {
          onItems((reply ?? []) as unknown[]);
          return;
        }
        const response = await fetch(`${EXCHANGE}answer/${answer}`);
        if (!response.ok || !response.body) throw new Error(`answer lost: ${response.status}`);
        await readJsonItems(response.body, onItems);
      } catch (reason) {
        throw errorText(reason);
      }
    },
    listen: hub.listen,
  };
}

let current: Transport = createWebKitTransport();

/** Replaces the transport; tests install an in-memory host this way. */
export function setTransport(transport: Transport): void {
  current = transport;
}

export function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  return current.invoke(cmd, args) as Promise<T>;
}

export function invokeItems<T>(
  cmd: string,
  args: Record<string, unknown>,
  onItems: (items: T[]) => boolean | void,
): Promise<void> {
  return current.invokeItems(cmd, args, onItems as (items: unknown[]) => boolean | void);
}

export function listen(event: string, callback: EventCallback): Promise<Unlisten> {
  return current.listen(event, callback);
}

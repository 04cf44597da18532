// The only module that knows how the page reaches its host. On Linux that is WebKit's script message
// handler with reply; events arrive through window.__velmarDispatch, which must exist before any other
// page code runs (main.tsx imports this module first). Another host only needs another Transport.

export type Unlisten = () => void;
export type EventCallback = (payload: unknown) => void;

export interface Transport {
  /**
   * Byte arguments arrive in `args` as Uint8Array and keep that meaning: WebKit's channel carries them
   * as they are; a transport that can only send JSON writes them as arrays of numbers.
   */
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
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

function createWebKitTransport(): Transport {
  const hub = createEventHub();
  if (typeof window !== "undefined") window.__velmarDispatch = hub.dispatch;
  return {
    invoke(cmd, args = {}) {
      const handler = typeof window !== "undefined" ? window.webkit?.messageHandlers?.velmar : undefined;
      if (!handler) return Promise.reject("host unavailable");
      let reply: Promise<unknown>;
      try {
        reply = Promise.resolve(handler.postMessage({ cmd, args }));
      } catch (err) {
        return Promise.reject(errorText(err));
      }
      return reply.then(
        (value) => (value === undefined ? null : value),
        (reason) => Promise.reject(errorText(reason)),
      );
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

export function listen(event: string, callback: EventCallback): Promise<Unlisten> {
  return current.listen(event, callback);
}

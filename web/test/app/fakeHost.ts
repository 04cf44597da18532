// An in-memory host behind the page's transport: records every call and answers from handlers.
import { createEventHub, setTransport } from "../../app/transport";

export type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeHost {
  calls: { cmd: string; args: Record<string, unknown> }[];
  handlers: Record<string, Handler>;
  emit(event: string, payload: unknown): void;
  callsOf(cmd: string): Record<string, unknown>[];
}

/** Unknown commands answer null; a handler that throws a string makes the call reject with it. */
export function installFakeHost(handlers: Record<string, Handler> = {}): FakeHost {
  const hub = createEventHub();
  const host: FakeHost = {
    calls: [],
    handlers,
    emit: hub.dispatch,
    callsOf: (cmd) => host.calls.filter((c) => c.cmd === cmd).map((c) => c.args),
  };
  const invoke = async (cmd: string, args: Record<string, unknown> = {}) => {
    host.calls.push({ cmd, args });
    const handler = host.handlers[cmd];
    return handler ? handler(args) : null;
  };
  setTransport({
    invoke,
    invokeItems: async (cmd, args, onItems) => void onItems(((await invoke(cmd, args)) ?? []) as unknown[]),
    listen: hub.listen,
  });
  return host;
}

/** Lets every pending promise chain run. */
export async function settle(rounds = 10): Promise<void> {
  for (let i = 0; i < rounds; i++) await Promise.resolve();
}

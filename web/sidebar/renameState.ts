// Which item's name is being edited in place. The box itself raises `isRenaming` while it is mounted,
// so a box that is not on screen can never hold the watcher's refresh back.
import { create } from "zustand";
import type { RenameKind } from "./moves";

/** The rename target of the vault row. */
export const VAULT_RENAME = "__vault__";

interface RenameState {
  target: string | null;
  kind: RenameKind | null;
  start(target: string, kind: RenameKind): void;
  stop(): void;
}

export const useRenameStore = create<RenameState>()((set) => ({
  target: null,
  kind: null,
  start: (target, kind) => set({ target, kind }),
  stop: () => set({ target: null, kind: null }),
}));

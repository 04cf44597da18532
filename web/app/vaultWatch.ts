// Keeping the open vault's tree and open documents in step with the disk.
import { TOO_MANY_FILES_ALERT, useAppDialogs } from "./appDialogs";
import { reportFailure } from "./failures";
import { handleFileChanges } from "./outsideChanges";
import { platform, type Unlisten } from "./platform";
import { useVaultStore } from "./stores/vaultStore";
import { errorText } from "./transport";
import type { VaultRecord } from "./types";

export const TREE_REFRESH_DELAY_MS = 300;

/** Sets up watching of `vault`; the returned function tears it down. */
export function watchVault(vault: VaultRecord): () => void {
  let tornDown = false;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const unlisteners: Unlisten[] = [];
  const isTornDown = () => tornDown;

  const keep = (unlisten: Unlisten) => {
    if (tornDown) unlisten();
    else unlisteners.push(unlisten);
  };

  // Changes made outside would go unseen: the writer is told once, the vault stays usable.
  const watchFailed = (err: unknown) => {
    if (!tornDown) reportFailure("监视书架变化", err);
  };

  const watchFiles = async () => {
    keep(await platform.fs.onFileChanged((paths) => void handleFileChanges(vault.path, paths, isTornDown)));
  };

  void (async () => {
    await platform.fs.stopWatch().catch(() => {});
    if (tornDown) return;
    if (vault.kind === "loose") {
      await platform.fs.startWatch(vault.path).catch(watchFailed);
      if (!tornDown) await watchFiles();
      return;
    }
    let tree;
    try {
      tree = await platform.fs.scanVault(vault.path);
    } catch (err) {
      if (tornDown) return;
      const text = errorText(err);
      if (text === "too many files") window.alert(TOO_MANY_FILES_ALERT);
      else if (text === "vault not found") useAppDialogs.getState().showMissingVault(vault);
      else reportFailure("读取书架", text);
      return;
    }
    if (tornDown) return;
    useVaultStore.getState().setFileTree(tree);
    await platform.fs.startWatch(vault.path).catch(watchFailed);
    if (tornDown) return;
    keep(
      await platform.fs.onFsChanged(() => {
        if (tornDown) return;
        if (timer !== null) clearTimeout(timer);
        timer = setTimeout(async () => {
          timer = null;
          if (tornDown || useVaultStore.getState().isRenaming) return;
          const result = await useVaultStore.getState().refreshTree();
          if (!tornDown && result === "vault not found") useAppDialogs.getState().showMissingVault(vault);
        }, TREE_REFRESH_DELAY_MS);
      }),
    );
    if (!tornDown) await watchFiles();
  })();

  return () => {
    tornDown = true;
    if (timer !== null) clearTimeout(timer);
    timer = null;
    for (const unlisten of unlisteners.splice(0)) unlisten();
    platform.fs.stopWatch().catch(() => {});
  };
}

/** Re-creates the watch whenever the current vault's path or kind changes. */
export function followCurrentVault(): () => void {
  let teardown: (() => void) | null = null;
  let key: string | null = null;
  const update = (vault: VaultRecord | null) => {
    const next = vault ? `${vault.kind ?? "vault"}\u0000${vault.path}` : null;
    if (next === key) return;
    key = next;
    teardown?.();
    teardown = vault ? watchVault(vault) : null;
  };
  update(useVaultStore.getState().current);
  const unsubscribe = useVaultStore.subscribe((state) => update(state.current));
  return () => {
    unsubscribe();
    teardown?.();
    teardown = null;
  };
}

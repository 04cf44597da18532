import { FolderOpen, LayoutGrid, List, Plus, Search, X } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { reportFailure } from "../app/failures";
import { platform } from "../app/platform";
import { useDisplayStore } from "../app/stores/displayStore";
import type { Vault } from "../app/types";
import { addFolderAsVault, enterVault } from "./actions";
import { Tooltip } from "./chrome";
import { CreateVaultDialog } from "./CreateVaultDialog";
import { avatarGlyph, formatDate } from "./format";
import { visibleVaults } from "./sorting";

/** How long the in-place remove question waits for an answer. */
export const REMOVE_QUESTION_MS = 5000;

/** The remove question of one vault at a time, withdrawn by itself after a while. */
function useRemoveQuestion() {
  const [asking, setAsking] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const stop = useCallback(() => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    setAsking(null);
  }, []);
  const ask = (path: string) => {
    if (timer.current) clearTimeout(timer.current);
    setAsking(path);
    timer.current = setTimeout(() => {
      timer.current = null;
      setAsking(null);
    }, REMOVE_QUESTION_MS);
  };
  useEffect(() => stop, [stop]);
  return { asking, ask, stop };
}

/** Shown while no vault is open: the registered vaults, and ways to create or add one. */
export function WelcomePage() {
  const view = useDisplayStore((s) => s.vaultView);
  const order = useDisplayStore((s) => s.vaultSort);
  const [vaults, setVaults] = useState<Vault[]>([]);
  const [query, setQuery] = useState("");
  const [creating, setCreating] = useState(false);
  const remove = useRemoveQuestion();

  const load = useCallback(async () => {
    const list = await platform.vault.listVaults().catch((err) => {
      reportFailure("读取书架列表", err);
      return [] as Vault[];
    });
    setVaults(list);
  }, []);
  useEffect(() => {
    void load();
  }, [load]);

  const shown = useMemo(() => visibleVaults(vaults, query, order), [vaults, query, order]);
  const grid = view === "grid";

  const open = (vault: Vault) => {
    if (remove.asking === vault.path) return;
    void enterVault(vault);
  };
  const confirmRemove = async (vault: Vault) => {
    remove.stop();
    await platform.vault.removeVault(vault.path).catch((err) => reportFailure("移除书架", err));
    await load();
  };
  const openExisting = async () => {
    const folder = await platform.dialog.pickFolder().catch((err) => {
      reportFailure("选择文件夹", err);
      return null;
    });
    if (folder) await addFolderAsVault(folder);
  };

  const question = (vault: Vault) => (
    <span className="wl-question" onClick={(e) => e.stopPropagation()}>
      <span className="wl-hint">{grid ? "仅从列表移除" : "仅从列表移除，书架文件不受影响"}</span>
      <button className="is-danger" onClick={() => void confirmRemove(vault)}>
        移除
      </button>
      <button onClick={remove.stop}>取消</button>
    </span>
  );
  const removeButton = (vault: Vault) => (
    <button
      className="wl-remove"
      aria-label="移除"
      onClick={(e) => {
        e.stopPropagation();
        remove.ask(vault.path);
      }}
    >
      <X size={14} />
    </button>
  );

  return (
    <div className="wl-page">
      <div className="wl-inner">
        <h1>欢迎使用青帆</h1>
        <p className="wl-lead">打开书架开始写作。您也可以新建一个书架，或将本地文件夹设为书架。</p>
        <div className="wl-actions">
          <button className="is-primary" onClick={() => setCreating(true)}>
            <Plus size={15} /> 创建新书架
          </button>
          <button onClick={() => void openExisting()}>
            <FolderOpen size={15} /> 打开已有文件夹
          </button>
        </div>
        <div className="wl-toolbar">
          <label className="wl-search">
            <Search size={14} />
            <input value={query} placeholder="搜索书架..." onChange={(e) => setQuery(e.target.value)} />
          </label>
          <Tooltip text={grid ? "切换到列表视图" : "切换到网格视图"}>
            <button
              className="sb-icon-btn"
              aria-label={grid ? "切换到列表视图" : "切换到网格视图"}
              onClick={() => useDisplayStore.getState().setVaultView(grid ? "list" : "grid")}
            >
              {grid ? <List size={16} /> : <LayoutGrid size={16} />}
            </button>
          </Tooltip>
        </div>
        {vaults.length === 0 ? (
          <div className="wl-empty">还没有书架，请创建或打开一个</div>
        ) : shown.length === 0 ? (
          <div className="wl-empty">无匹配书架</div>
        ) : grid ? (
          <div className="wl-grid">
            {shown.map((vault) => (
              <div key={vault.path} className="wl-card" title={vault.path} onClick={() => open(vault)}>
                <div className="wl-avatar is-large">{avatarGlyph(vault.name)}</div>
                <div className="wl-name">{vault.name}</div>
                <div className="wl-date">{formatDate(vault.lastOpenedAt)}</div>
                {remove.asking === vault.path ? question(vault) : removeButton(vault)}
              </div>
            ))}
          </div>
        ) : (
          <div className="wl-list" role="list">
            {shown.map((vault) => (
              <div
                key={vault.path}
                className="wl-row"
                role="listitem"
                tabIndex={0}
                onClick={() => open(vault)}
                onKeyDown={(e) => {
                  if (e.key === "Enter" && e.target === e.currentTarget) open(vault);
                }}
              >
                <div className="wl-avatar">{avatarGlyph(vault.name)}</div>
                <div className="wl-text">
                  <div className="wl-name">{vault.name}</div>
                  <div className="wl-path">{vault.path}</div>
                </div>
                <div className="wl-date">{formatDate(vault.lastOpenedAt)}</div>
                {remove.asking === vault.path ? question(vault) : removeButton(vault)}
              </div>
            ))}
          </div>
        )}
      </div>
      {creating && <CreateVaultDialog onClose={() => setCreating(false)} />}
    </div>
  );
}

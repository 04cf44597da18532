import { BookOpen, ChevronsUpDown, FolderPlus, Library } from "lucide-react";
import { useCallback, useRef, useState } from "react";
import { reportFailure } from "../app/failures";
import { platform } from "../app/platform";
import { usePanelStore } from "../app/stores/panelStore";
import { useVaultStore } from "../app/stores/vaultStore";
import type { Vault } from "../app/types";
import { adoptLooseFolder, enterVault, leaveToWelcome } from "./actions";
import { formatDate } from "./format";
import { useDismiss } from "./chrome";

const SHOWN_VAULTS = 5;

/** "切换书架" under the tree. */
export function VaultSwitcher() {
  const current = useVaultStore((s) => s.current);
  const hasActive = usePanelStore((s) => s.activeFile !== null);
  const [vaults, setVaults] = useState<Vault[] | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const close = useCallback(() => setVaults(null), []);
  if (!current) return null;

  const toggle = async () => {
    if (vaults) return close();
    const list = await platform.vault.listVaults().catch((err) => {
      reportFailure("读取书架列表", err);
      return [] as Vault[];
    });
    setVaults(list.slice(0, SHOWN_VAULTS));
  };

  const choose = (vault: Vault) => {
    close();
    if (vault.path === current.path && current.kind !== "loose") return;
    void enterVault(vault);
  };

  return (
    <div className="sb-switcher">
      {vaults && (
        <SwitcherList anchor={button} onClose={close}>
          {vaults.map((v) => (
            <button
              key={v.path}
              role="menuitem"
              className={v.path === current.path && current.kind !== "loose" ? "is-current" : ""}
              onClick={() => choose(v)}
            >
              <BookOpen size={14} />
              <span className="sb-switcher-name">{v.name}</span>
              <span className="sb-switcher-date">{formatDate(v.lastOpenedAt)}</span>
            </button>
          ))}
          <div className="sb-divider" />
          {current.kind === "loose" && (
            <button role="menuitem" disabled={!hasActive} onClick={() => (close(), void adoptLooseFolder())}>
              <FolderPlus size={14} /> 将所在文件夹加入书架
            </button>
          )}
          <button role="menuitem" onClick={() => (close(), void leaveToWelcome())}>
            <Library size={14} /> 创建 / 打开书架
          </button>
        </SwitcherList>
      )}
      <button ref={button} className="sb-switcher-btn" onClick={() => void toggle()}>
        <ChevronsUpDown size={14} /> 切换书架
      </button>
    </div>
  );
}

function SwitcherList({ anchor, onClose, children }: { anchor: React.RefObject<HTMLElement | null>; onClose(): void; children: React.ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);
  useDismiss(ref, onClose, anchor);
  return (
    <div ref={ref} className="sb-switcher-list" role="menu">
      {children}
    </div>
  );
}

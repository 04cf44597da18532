import { useAppDialogs } from "../appDialogs";
import { resolveMissingVault } from "../session";
import { ConfirmDialog } from "./ConfirmDialog";

export function MissingVaultDialog() {
  const vault = useAppDialogs((s) => s.missingVault);
  if (!vault) return null;
  return (
    <ConfirmDialog
      title="书架目录不存在"
      confirmLabel="移除"
      cancelLabel="保留记录"
      danger
      onConfirm={() => void resolveMissingVault(true)}
      onCancel={() => void resolveMissingVault(false)}
    >
      该书架可能已被移动或删除。
      <br />
      是否从列表中移除此书架记录？
    </ConfirmDialog>
  );
}

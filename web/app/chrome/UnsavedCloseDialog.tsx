import { useAppDialogs } from "../appDialogs";
import { closeWindow } from "../session";
import { ConfirmDialog } from "./ConfirmDialog";

export function UnsavedCloseDialog() {
  const open = useAppDialogs((s) => s.unsavedClose);
  if (!open) return null;
  const dismiss = () => useAppDialogs.getState().setUnsavedClose(false);
  return (
    <ConfirmDialog
      title="文档未能保存"
      confirmLabel="仍然关闭"
      cancelLabel="返回编辑"
      danger
      onConfirm={() => {
        dismiss();
        void closeWindow();
      }}
      onCancel={dismiss}
    >
      写入文件失败，关闭窗口将丢失未保存的修改。
    </ConfirmDialog>
  );
}

import { FolderTree } from "./FolderTree";
import { VaultSwitcher } from "./VaultSwitcher";

/** The sidebar's `files` tab: the folder tree with the vault switcher under it. */
export function FilesPane() {
  return (
    <div className="sb-files">
      <FolderTree />
      <VaultSwitcher />
    </div>
  );
}

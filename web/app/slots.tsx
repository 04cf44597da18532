// Places in the frame that features fill: the vault sidebar (welcome page, folder tree with the vault
// switcher, article list, vault-list sort menu), the history pane, the find panel and the settings
// dialog. Until a feature lands its slot shows the least that keeps the page usable.
import { Suspense } from "react";
import { lazyAfterPaint } from "./afterPaint";

export {
  WelcomePage as WelcomeSlot,
  VaultSortMenu as VaultSortMenuSlot,
  FilesPane as FolderTreeSlot,
  ArticleList as ArticleListSlot,
} from "../sidebar";

export { HistoryPane as HistoryPaneSlot } from "../history";

// The find panel works on the editor's code, so it comes with it, after the first paint.
const LazyFindPanel = lazyAfterPaint(async () => (await import("../search/FindPanel")).FindPanel);
export function FindPanelSlot() {
  return (
    <Suspense fallback={null}>
      <LazyFindPanel />
    </Suspense>
  );
}

export { SettingsDialog as SettingsDialogSlot } from "../settings/SettingsDialog";

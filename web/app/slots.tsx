// Places in the frame that features fill: the vault sidebar (welcome page, folder tree with the vault
// switcher, article list, vault-list sort menu), the history pane, the find panel and the settings
// dialog. Until a feature lands its slot shows the least that keeps the page usable.

export {
  WelcomePage as WelcomeSlot,
  VaultSortMenu as VaultSortMenuSlot,
  FilesPane as FolderTreeSlot,
  ArticleList as ArticleListSlot,
} from "../sidebar";

export { HistoryPane as HistoryPaneSlot } from "../history";

export { FindPanel as FindPanelSlot } from "../search/FindPanel";

export { SettingsDialog as SettingsDialogSlot } from "../settings/SettingsDialog";

export { useVaultStore, vaultStore } from "./vaultStore";
export { usePanelStore, panelStore } from "./panelStore";
export { useLayoutStore, layoutStore } from "./layoutStore";
export { useDisplayStore, displayStore } from "./displayStore";
export { useHistoryStore, historyStore } from "./historyStore";
export { useSearchStore, searchStore } from "./searchStore";
export { usePreviewStore, previewStore } from "./previewStore";
export { useToastStore, toastStore } from "./toastStore";

// The page's shared menu, dialog and tooltip, as the sidebar uses them.
export { ContextMenu, type MenuEntry } from "../app/chrome/ContextMenu";
export { ConfirmDialog } from "../app/chrome/ConfirmDialog";
export { Tooltip } from "../app/chrome/Tooltip";
export { useDismiss, useOpenOnNextFrame } from "../app/chrome/overlay";

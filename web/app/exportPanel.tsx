// The export panel's module, loaded after the first paint (see chrome/ExportSlot).
export { ExportPanel as default } from "../export/panel/ExportPanel";

// Stands in for the export module until it lands; keeps the lazy-loading path in use.
export default function ExportPanel() {
  return null;
}

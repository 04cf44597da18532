import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";
import { pagePackages } from "./tools/pagePackages";

export default defineConfig({
  plugins: [react(), pagePackages(fileURLToPath(new URL("./dist-meta/page-packages.json", import.meta.url)))],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The host serves these from memory; one chunk per lazily loaded module is enough.
    chunkSizeWarningLimit: 4096,
    // Files only: the page's security policy refuses data: fonts, and the host serves files from memory anyway.
    assetsInlineLimit: 0,
  },
  test: {
    include: ["test/**/*.test.ts", "test/**/*.test.tsx"],
    environment: "node",
    passWithNoTests: true,
    // Generated-document tests do real work; a busy shared machine must not turn them into timeouts.
    testTimeout: 60000,
    // Exports embed KaTeX's stylesheet as text; tests need it processed like the build does.
    css: { include: [/katex\.min\.css/] },
  },
});

import { describe, expect, it } from "vitest";
import { packageRootOf } from "../../tools/pagePackages";

describe("bundled module to package folder", () => {
  it.each([
    ["/w/web/node_modules/react/index.js", "/w/web/node_modules/react"],
    ["/w/web/node_modules/@mdit/plugin-tex/lib/index.js", "/w/web/node_modules/@mdit/plugin-tex"],
    ["/w/web/node_modules/a/node_modules/b/x.js?commonjs-exports", "/w/web/node_modules/a/node_modules/b"],
    ["\0/w/web/node_modules/katex/dist/katex.mjs", "/w/web/node_modules/katex"],
    ["/w/web/app/main.tsx", null],
    ["/w/web/node_modules/@scope", null],
  ])("%s", (id, root) => expect(packageRootOf(id)).toBe(root));
});

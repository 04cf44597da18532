// KaTeX's stylesheet in two forms. Frames inside the page (previews, images drawn from HTML) load the
// fonts the page already serves; exported files carry the fonts inside, so they show formulas
// anywhere without fetching a thing.
import source from "katex/dist/katex.min.css?raw";

const FONT_URL = /url\(fonts\/([\w-]+)\.woff2\) format\("woff2"\)(?:,url\(fonts\/[\w.-]+\) format\("[\w]+"\))*/g;

const servedFonts = import.meta.glob<string>("/node_modules/katex/dist/fonts/*.woff2", {
  query: "?url",
  import: "default",
  eager: true,
});

function fontKey(name: string): string {
  return `/node_modules/katex/dist/fonts/${name}.woff2`;
}

/** Only the WOFF2 files are referenced: every engine we render with reads them. */
function withFonts(urlOf: (name: string) => string | undefined): string {
  return source.replace(FONT_URL, (whole, name: string) => {
    const url = urlOf(name);
    return url ? `url(${url}) format("woff2")` : whole;
  });
}

/** The complete KaTeX stylesheet, its fonts served by the page. */
export const katexCss: string = withFonts((name) => servedFonts[fontKey(name)]);

let embedded: Promise<string> | null = null;

/** The complete KaTeX stylesheet with its fonts as data URLs (loaded on first use). */
export function embeddedKatexCss(): Promise<string> {
  embedded ??= import("./katexFonts").then(({ katexFontData }) => withFonts((name) => katexFontData[fontKey(name)]));
  return embedded;
}

/** Where a page's KaTeX fonts come from: the page itself (frames in the page) or the file. */
export type KatexSource = "page" | "embedded";

export async function katexCssFor(source: KatexSource): Promise<string> {
  return source === "embedded" ? embeddedKatexCss() : katexCss;
}

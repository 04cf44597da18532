// The editor-look stylesheet: exported pages that look like the document in the editor.
import type { ThemeTokens } from "./theme";

export type HeadingAlign = "left" | "h1-center" | "all-center";

export interface EditorLook {
  fontStack: string;
  fontSizePx: number;
  lineHeight: number;
  /** Space below a paragraph, in em. */
  paraSpacingEm: number;
  headingAlign?: HeadingAlign;
  /** A page of exactly this width (images drawn from HTML) instead of a centred reading column. */
  fixedWidth?: number;
  /** Padding of the content in a fixed-width page. */
  contentPadding?: number;
}

export const MONO_STACK = "'Cascadia Code','Fira Code',monospace";

export function buildStyles(t: ThemeTokens, look: EditorLook): string {
  const align = look.headingAlign ?? "left";
  const layout =
    look.fixedWidth !== undefined
      ? `body{margin:0;padding:0;width:${look.fixedWidth}px}
.quarn-content{width:100%;box-sizing:border-box;padding:${look.contentPadding ?? 60}px}`
      : `body{margin:0;padding:48px 24px}
.quarn-content{max-width:760px;margin:0 auto}`;
  const centred =
    align === "all-center" ? ".quarn-content h1,.quarn-content h2,.quarn-content h3,.quarn-content h4,.quarn-content h5,.quarn-content h6{text-align:center}"
    : align === "h1-center" ? ".quarn-content h1{text-align:center}"
    : "";
  return `html{background:${t.workspace}}
body{background:${t.workspace};color:${t.text1};font-family:${look.fontStack};font-size:${look.fontSizePx}px;line-height:${look.lineHeight};-webkit-font-smoothing:antialiased;word-wrap:break-word}
${layout}
.quarn-content h1,.quarn-content h2,.quarn-content h3,.quarn-content h4,.quarn-content h5,.quarn-content h6{margin:1.4em 0 .5em;line-height:1.3;font-weight:700;color:${t.text1}}
.quarn-content h1{font-size:1.8em}
.quarn-content h2{font-size:1.45em}
.quarn-content h3{font-size:1.2em}
.quarn-content h4,.quarn-content h5,.quarn-content h6{font-size:1em}
.quarn-content > :first-child{margin-top:0}
${centred}
.quarn-content p{margin:0 0 ${look.paraSpacingEm}em}
.quarn-content a{color:${t.accent};text-decoration:underline;text-underline-offset:2px}
.quarn-content strong{font-weight:700}
.quarn-content blockquote{margin:0 0 ${look.paraSpacingEm}em;padding:.6em 1em;border-left:3px solid ${t.text3};background:${t.cardHover};color:${t.text2};border-radius:0 6px 6px 0}
.quarn-content blockquote p:last-child{margin-bottom:0}
.quarn-content ul,.quarn-content ol{margin:0 0 ${look.paraSpacingEm}em;padding-left:1.6em}
.quarn-content li > p{margin:0}
.quarn-content li + li{margin-top:.25em}
.quarn-content code{font-family:${MONO_STACK};font-size:.9em;background:${t.cardHover};padding:.1em .35em;border-radius:4px}
.quarn-content pre{margin:0 0 ${look.paraSpacingEm}em;padding:1em 1.2em;background:${t.card};border:1px solid ${t.divider};border-radius:8px;overflow-x:auto;line-height:1.6}
.quarn-content pre code{background:none;padding:0;font-size:.9em;white-space:pre}
.quarn-content table{width:100%;border-collapse:collapse;margin:0 0 ${look.paraSpacingEm}em;font-size:.95em}
.quarn-content th,.quarn-content td{padding:.45em .7em;border-bottom:1px solid ${t.divider};text-align:left}
.quarn-content tr:first-child > th,.quarn-content tr:first-child > td{border-bottom:2px solid ${t.text3}}
.quarn-content th{font-weight:700}
.quarn-content img{max-width:100%;height:auto;border-radius:6px}
.quarn-content hr{border:none;border-top:1px solid ${t.divider};margin:2em 0}
.quarn-content s,.quarn-content del{color:${t.text3}}
.quarn-content .katex-display{overflow-x:auto;overflow-y:hidden;padding:.2em 0}
.quarn-content p.katex-block{margin:0 0 ${look.paraSpacingEm}em}
.quarn-content sup.fn-ref a{text-decoration:none;font-size:.8em}
.quarn-content hr.fn-rule{margin:2.4em 0 1em}
.quarn-content ol.footnotes{font-size:.88em;color:${t.text2}}
.quarn-content a.fn-back{text-decoration:none;margin-left:.3em}
.quarn-content nav.toc{margin:0 0 ${look.paraSpacingEm}em;padding:.8em 1.2em;background:${t.card};border-radius:8px}
.quarn-content nav.toc ol{list-style:none;margin:0;padding:0}
.quarn-content nav.toc a{color:${t.text1};text-decoration:none}
.quarn-content .toc-l2{padding-left:1.2em}
.quarn-content .toc-l3{padding-left:2.4em}
.quarn-content .toc-l4,.quarn-content .toc-l5,.quarn-content .toc-l6{padding-left:3.6em}
`;
}

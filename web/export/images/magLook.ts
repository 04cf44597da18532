// The xhs-mag look: a book page in one of the standard palettes, serif headings, a seal on the cover.
import { SERIF_STACK } from "../documents/standardStyles";
import { MONO_STACK } from "../render/styles";
import type { StandardPalette } from "../render/theme";
import type { GroupedLook, GroupedParams } from "./groupedCards";

function contentStyles(s: string, p: StandardPalette, g: GroupedParams, fontStack: string): string {
  const gap = `${g.paraGap}em`;
  return `${s}{font-family:${fontStack};font-size:20px;line-height:${g.lineHeight};color:${p.ink1};overflow-wrap:anywhere;word-break:break-word}
${s} h1,${s} h2,${s} h3,${s} h4,${s} h5,${s} h6{font-family:${SERIF_STACK};font-weight:700;line-height:1.4;margin:.6em 0 .5em;color:${p.ink1}}
${s} h1{font-size:28px;padding-bottom:.3em;border-bottom:2px solid ${p.ink1}}
${s} h2{font-size:21px;color:${p.accent};padding-left:.6em;border-left:4px solid ${p.accent}}
${s} h3{font-size:18px;color:${p.accent}}
${s} h4,${s} h5,${s} h6{font-size:17px;color:${p.ink2}}
${s} p{margin:0 0 ${gap}${g.indent ? ";text-indent:2em" : ""}}
${s} li p,${s} blockquote p{text-indent:0;margin:0}
${s} strong{color:${p.accent}}
${s} mark{background:${p.mark};color:inherit;padding:0 .15em;border-radius:3px}
${s} a{color:${p.accent};text-decoration:none}
${s} s,${s} del{color:${p.ink3}}
${s} blockquote{margin:0 0 ${gap};padding:.7em 1em;background:${p.surface};border-left:4px solid ${p.accent};border-radius:0 8px 8px 0;font-style:italic;font-size:15px;color:${p.ink2}}
${s} ul,${s} ol{margin:0 0 ${gap};padding:0;list-style:none}
${s} ul > li,${s} ol > li{position:relative;padding-left:1.7em}
${s} ul > li::before{content:"◆";position:absolute;left:.3em;top:0;color:${p.accent};font-size:.7em;line-height:2.6}
${s} ol > li::before{content:attr(value);position:absolute;left:0;top:.4em;width:1.35em;height:1.35em;border-radius:50%;background:${p.accent};color:${p.paper};font-size:.72em;line-height:1.35em;text-align:center;font-weight:700}
${s} code{font-family:${MONO_STACK};font-size:.86em;background:${p.surface2};padding:.1em .35em;border-radius:4px}
${s} pre{margin:0 0 ${gap};padding:.9em 1.1em;background:${p.codeBg};color:${p.codeText};border-radius:10px;font-size:15px;line-height:1.55;white-space:pre-wrap}
${s} pre code{background:none;color:inherit;padding:0}
${s} table{width:100%;border-collapse:collapse;margin:0 0 ${gap};font-size:14px}
${s} th,${s} td{border:1px solid ${p.hairline};padding:.4em .6em;text-align:left}
${s} th{background:${p.surface2}}
${s} hr{border:none;margin:0 0 ${gap};text-align:center;color:${p.accent2}}
${s} hr::after{content:"\\2767"}
${s} .katex-display{margin:0;overflow:hidden}`;
}

export const MAG_LOOK: GroupedLook = {
  chromeHeight: 52,
  defaultGlyph: "璟",
  cardFont: null,
  head: `<span class="rule rule-in"></span><span class="glyph">❧</span><span class="rule rule-out"></span>`,
  cardStyles: (p, height) => `.card-head .rule{flex:1;height:1px}
.card-head .rule-in{background:linear-gradient(to right,rgba(0,0,0,0),${p.hairline})}
.card-head .rule-out{background:linear-gradient(to left,rgba(0,0,0,0),${p.hairline})}
.card-head .glyph{color:${p.accent2};font-size:14px}
.foot-text{font-size:11px;letter-spacing:.16em;color:${p.ink3}}
.foot-rule{flex:1;height:1px;background:${p.hairline}}
.foot-num{font-family:${SERIF_STACK};font-size:13px;color:${p.accent}}
.card-cover{justify-content:${height <= 720 ? "center" : "flex-start"};padding-top:${height <= 720 ? 0 : Math.round(height * 0.28)}px}
.cover-seal{box-sizing:border-box;width:54px;height:54px;border-radius:50%;border:2px solid ${p.accent};color:${p.accent};font-family:${SERIF_STACK};font-size:24px;line-height:50px;text-align:center;margin-bottom:22px}
.cover-kicker{font-size:13px;letter-spacing:.3em;color:${p.accent};margin-bottom:14px}
.cover-title{font-family:${SERIF_STACK};font-weight:700;font-size:40px;line-height:1.3;color:${p.ink1};padding:0 10px}
.cover-rule{width:48px;height:2px;background:${p.ink1};margin:26px 0 16px}
.cover-meta{font-size:15px;color:${p.ink3}}`,
  pageNumber: (page, total) => `<span class="foot-num">${page} / ${total}</span>`,
  cover: ({ title, kicker, meta, glyph }) =>
    `<div class="cover-seal">${glyph}</div>` +
    (kicker ? `<div class="cover-kicker">${kicker}</div>` : "") +
    `<div class="cover-title">${title}</div>` +
    (meta ? `<div class="cover-rule"></div><div class="cover-meta">${meta}</div>` : ""),
  contentStyles,
};

// The xhs-note look: a rounded, friendly notebook page in the note palettes, a bloom on the cover.
import { withAlpha } from "../../settings/colors";
import { MONO_STACK } from "../render/styles";
import type { StandardPalette } from "../render/theme";
import type { GroupedLook, GroupedParams } from "./groupedCards";

const NOTE_FONT = "'Yuanti SC','PingFang SC','Microsoft YaHei',system-ui,sans-serif";

function contentStyles(s: string, p: StandardPalette, g: GroupedParams, fontStack: string): string {
  const gap = `${g.paraGap}em`;
  const font = g.font === "default" && !g.customFont.trim() ? NOTE_FONT : fontStack;
  return `${s}{font-family:${font};font-size:20px;line-height:${g.lineHeight};color:${p.ink1};overflow-wrap:anywhere;word-break:break-word}
${s} h1,${s} h2,${s} h3,${s} h4,${s} h5,${s} h6{font-weight:700;line-height:1.4;margin:.6em 0 .5em;color:${p.ink1}}
${s} h1{font-size:26px;padding-bottom:.25em;border-bottom:2px dotted ${p.accent2}}
${s} h2{font-size:18px;align-self:flex-start;background:${p.accent};color:${p.surface};padding:.2em .9em;border-radius:999px}
${s} h3{font-size:16px;color:${p.accent}}
${s} h3::before{content:"❀ "}
${s} h4,${s} h5,${s} h6{font-size:16px;color:${p.ink2}}
${s} p{margin:0 0 ${gap}${g.indent ? ";text-indent:2em" : ""}}
${s} li p,${s} blockquote p{text-indent:0;margin:0}
${s} strong{color:${p.accent}}
${s} mark{background:${p.mark};color:inherit;padding:0 .15em;border-radius:4px}
${s} a{color:${p.accent};text-decoration:none}
${s} s,${s} del{color:${p.ink3}}
${s} blockquote{position:relative;margin:0 0 ${gap};padding:.7em 1em .7em 1.4em;background:${p.surface};border-radius:14px;color:${p.ink2};font-size:17px}
${s} blockquote::before{content:"";position:absolute;left:.6em;top:.8em;bottom:.8em;width:4px;border-radius:2px;background:${p.accent2}}
${s} ul,${s} ol{margin:0 0 ${gap};padding:0;list-style:none}
${s} ul > li,${s} ol > li{position:relative;padding-left:1.6em}
${s} ul > li::before{content:"♡";position:absolute;left:0;top:0;color:${p.accent}}
${s} ol > li::before{content:attr(value) ".";position:absolute;left:0;top:0;color:${p.accent};font-weight:700}
${s} code{font-family:${MONO_STACK};font-size:.86em;background:${p.surface2};padding:.1em .35em;border-radius:6px}
${s} pre{margin:0 0 ${gap};padding:.9em 1.1em;background:${p.codeBg};color:${p.codeText};border-radius:14px;font-size:15px;line-height:1.55;white-space:pre-wrap}
${s} pre code{background:none;color:inherit;padding:0}
${s} table{width:100%;border-collapse:separate;border-spacing:0;margin:0 0 ${gap};font-size:14px;border:1px solid ${p.hairline};border-radius:12px;overflow:hidden}
${s} th,${s} td{padding:.45em .7em;text-align:left}
${s} th{background:${p.surface2}}
${s} tr:nth-child(even) td{background:${p.surface}}
${s} hr{border:none;border-top:2px dashed ${p.accent2};margin:0 0 ${gap}}
${s} .katex-display{margin:0;overflow:hidden}`;
}

export const NOTE_LOOK: GroupedLook = {
  chromeHeight: 51,
  defaultGlyph: "❀",
  cardFont: NOTE_FONT,
  head: `<span class="rule"></span><span class="glyph">✿</span><span class="rule"></span>`,
  cardStyles: (p, height) => {
    const box = height <= 720 ? 440 : 560;
    return `.card{border-radius:22px}
.card-head .rule{flex:1;height:0;border-top:1px dashed ${p.hairline}}
.card-head .glyph{color:${p.accent};font-size:15px}
.foot-text{font-size:11px;letter-spacing:.16em;color:${p.ink3}}
.foot-rule{flex:1;height:0;border-top:1px dashed ${p.hairline}}
.foot-num{font-size:13px;color:${p.accent}}
.card-cover{justify-content:${height <= 720 ? "center" : "flex-start"};padding-top:${height <= 720 ? 0 : Math.round(height * 0.35) - box / 2}px}
.note-box{box-sizing:border-box;width:100%;height:${box}px;flex:none;display:flex;flex-direction:column;align-items:center;justify-content:center;background:${p.surface};border:1px solid ${p.hairline};border-radius:20px;box-shadow:${p.shadowSm};padding:0 28px}
.cover-bloom{width:52px;height:52px;border-radius:50%;background:${withAlpha(p.accent2, 0.3)};color:${p.accent};font-size:26px;line-height:52px;text-align:center;margin-bottom:20px}
.cover-kicker{font-size:13px;letter-spacing:.24em;color:${p.ink2};margin-bottom:12px}
.cover-title{font-weight:700;font-size:34px;line-height:1.35;color:${p.ink1}}
.cover-dots{color:${p.accent2};margin:18px 0 12px;letter-spacing:.2em}
.cover-meta{font-size:14px;color:${p.ink3}}`;
  },
  pageNumber: (page, total) => `<span class="foot-num">❀ ${page} / ${total}</span>`,
  cover: ({ title, kicker, meta, glyph }) =>
    `<div class="note-box"><div class="cover-bloom">${glyph}</div>` +
    (kicker ? `<div class="cover-kicker">${kicker}</div>` : "") +
    `<div class="cover-title">${title}</div><div class="cover-dots">· · ·</div>` +
    (meta ? `<div class="cover-meta">${meta}</div>` : "") +
    `</div>`,
  contentStyles,
};

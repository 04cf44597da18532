// The standard templates' stylesheet: a serif-headed reading page in one of the fixed palettes.
import { MONO_STACK } from "../render/styles";
import type { StandardPalette } from "../render/theme";

export const SERIF_STACK = "'Source Han Serif SC','Noto Serif SC','Songti SC',serif";
export const SANS_STACK = "'PingFang SC','Microsoft YaHei',system-ui,sans-serif";

export function standardHtmlStyles(p: StandardPalette): string {
  const c = ".quarn-content";
  return `html{background:${p.paper}}
body{margin:0;padding:56px 24px 72px;background:${p.paper};color:${p.ink1};font-family:${SANS_STACK};font-size:17px;line-height:1.85;-webkit-font-smoothing:antialiased;word-wrap:break-word}
${c}{max-width:720px;margin:0 auto}
${c} h1,${c} h2,${c} h3,${c} h4,${c} h5,${c} h6{font-family:${SERIF_STACK};color:${p.ink1};line-height:1.35;margin:1.6em 0 .6em;font-weight:700}
${c} > :first-child{margin-top:0}
${c} h1{font-size:1.9em;padding-bottom:.35em;border-bottom:2px solid ${p.ink1}}
${c} h2{font-size:1.45em;padding-left:.6em;border-left:4px solid ${p.accent}}
${c} h3{font-size:1.2em;color:${p.accent}}
${c} h4,${c} h5,${c} h6{font-size:1.05em;color:${p.ink2}}
${c} p{margin:0 0 1.1em}
${c} a{color:${p.accent};text-decoration:none;border-bottom:1px solid ${p.accent2}}
${c} strong{color:${p.ink1};font-weight:700}
${c} mark{background:${p.mark};color:inherit;padding:0 .15em;border-radius:3px}
${c} s,${c} del{color:${p.ink3}}
${c} blockquote{margin:0 0 1.2em;padding:.8em 1.1em;background:${p.surface};border-left:4px solid ${p.accent};border-radius:0 8px 8px 0;color:${p.ink2};box-shadow:${p.shadowSm}}
${c} blockquote p:last-child{margin-bottom:0}
${c} ul,${c} ol{margin:0 0 1.1em;padding-left:0;list-style:none}
${c} ul > li,${c} ol > li{position:relative;padding-left:1.7em;margin:.3em 0}
${c} li > p{margin:0}
${c} ul > li::before{content:"◆";position:absolute;left:.3em;top:0;color:${p.accent};font-size:.7em;line-height:2.6}
${c} ol{counter-reset:item}
${c} ol > li{counter-increment:item}
${c} ol > li::before{content:counter(item);position:absolute;left:0;top:.35em;width:1.35em;height:1.35em;border-radius:50%;background:${p.accent};color:${p.paper};font-size:.72em;line-height:1.35em;text-align:center;font-weight:700}
${c} ul[data-type] > li::before{content:none}
${c} code{font-family:${MONO_STACK};font-size:.88em;background:${p.surface2};color:${p.ink1};padding:.12em .4em;border-radius:4px}
${c} pre{margin:0 0 1.2em;padding:1.1em 1.3em;background:${p.codeBg};color:${p.codeText};border-radius:10px;overflow-x:auto;line-height:1.6;box-shadow:${p.shadowSm}}
${c} pre code{background:none;color:inherit;padding:0;white-space:pre}
${c} table{width:100%;border-collapse:collapse;margin:0 0 1.2em;font-size:.92em;border-radius:8px;overflow:hidden;box-shadow:${p.shadowSm}}
${c} th{background:${p.ink1};color:${p.paper};font-weight:700;text-align:left}
${c} th,${c} td{padding:.55em .8em}
${c} tr:nth-child(even) td{background:${p.surface2}}
${c} tr:nth-child(odd) td{background:${p.surface}}
${c} img{max-width:100%;height:auto;border-radius:10px;box-shadow:${p.shadow}}
${c} hr{border:none;height:auto;margin:2em 0;text-align:center;color:${p.accent2}}
${c} hr::after{content:"\\2767";font-size:1.3em}
${c} .katex-display{overflow-x:auto;overflow-y:hidden;padding:.2em 0}
${c} sup.fn-ref a{border:none;font-size:.8em}
${c} hr.fn-rule{margin:2.6em 0 1em;border-top:1px solid ${p.hairline}}
${c} hr.fn-rule::after{content:none}
${c} ol.footnotes{font-size:.86em;color:${p.ink2}}
${c} ol.footnotes > li{padding-left:1.9em}
${c} a.fn-back{border:none;margin-left:.3em}
${c} nav.toc{margin:0 0 1.4em;padding:1em 1.3em;background:${p.surface};border-radius:10px;box-shadow:${p.shadowSm}}
${c} nav.toc ol > li{padding-left:0}
${c} nav.toc ol > li::before{content:none}
${c} nav.toc a{color:${p.ink1};border:none}
${c} .toc-l2{margin-left:1.2em!important}
${c} .toc-l3,${c} .toc-l4,${c} .toc-l5,${c} .toc-l6{margin-left:2.4em!important;font-size:.94em}
@media (max-width:600px){
body{padding:32px 16px 48px;font-size:16px}
${c} h1{font-size:1.6em}
${c} h2{font-size:1.3em}
${c} h3{font-size:1.12em}
${c} pre{padding:.9em 1em;font-size:.9em}
}
`;
}

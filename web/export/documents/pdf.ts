// The pages the host prints to PDF for the pdf-basic and pdf-standard cards: A4 print style rules,
// page furniture in the page margins, an optional contents page and, for the standard one, a cover.
import type { Node } from "prosemirror-model";
import { contentsList, renderBodyElement } from "../render/body";
import { katexCssFor } from "../render/katex";
import { md } from "../render/markdown";
import { MONO_STACK } from "../render/styles";
import type { PageBreak, PdfParams, PdfProParams } from "../settings/exportSettingsStore";
import { cssString, htmlPage } from "./page";
import { SERIF_STACK } from "./standardStyles";

export const PDF_PAGE_WIDTH = 794;

export interface PdfDocument {
  html: string;
  width: number;
  background: string;
}

const PREVIEW_PADDING = "body{padding:42px 72px}";

function pageBreakRules(mode: PageBreak): string {
  const levels = mode === "h1" ? ["h1"] : mode === "h2" ? ["h1", "h2"] : [];
  if (levels.length === 0) return "";
  const on = levels.map((h) => `.quarn-content > ${h}`).join(",");
  const first = levels.map((h) => `.quarn-content > ${h}:first-child`).join(",");
  return `${on}{break-before:page}\n${first}{break-before:auto}`;
}

/** The contents page, or nothing when no heading has an id. */
function contentsPage(body: HTMLElement): string {
  const list = contentsList(body);
  if (list.childElementCount === 0) return "";
  return `<nav class="pdf-toc"><h2 class="pdf-toc-title">目录</h2>${list.outerHTML}</nav>\n`;
}

const BASIC_STYLES = `html,body{margin:0;background:#FFFFFF;color:#000000}
body{font-family:SimSun,serif;font-size:12pt;line-height:1.5}
.quarn-content h1,.quarn-content h2,.quarn-content h3,.quarn-content h4,.quarn-content h5,.quarn-content h6{font-family:SimHei,sans-serif;font-weight:bold;break-after:avoid;margin:1em 0 .6em;line-height:1.4}
.quarn-content h1{font-size:16pt;text-align:center}
.quarn-content h2{font-size:14pt}
.quarn-content h3{font-size:13pt}
.quarn-content h4,.quarn-content h5,.quarn-content h6{font-size:12pt}
.quarn-content p{margin:0 0 .5em;text-indent:2em;text-align:justify;orphans:2;widows:2}
.quarn-content li p,.quarn-content td p,.quarn-content th p,.quarn-content blockquote p,.quarn-content p.katex-block,.quarn-content ol.footnotes p{text-indent:0}
.quarn-content ul,.quarn-content ol{margin:0 0 .5em;padding-left:2em}
.quarn-content blockquote{margin:0 0 .5em;padding:0 0 0 1em;border-left:2px solid #999999;color:#333333}
.quarn-content a{color:#000000;text-decoration:none}
.quarn-content code{font-family:${MONO_STACK};font-size:.9em}
.quarn-content pre{white-space:pre-wrap;word-break:break-all;break-inside:avoid;background:#F6F6F6;padding:8px 10px;font-size:10pt;line-height:1.45}
.quarn-content table{width:100%;border-collapse:collapse;font-size:10.5pt;break-inside:avoid;margin:0 0 .6em}
.quarn-content th,.quarn-content td{border:1px solid #CCCCCC;padding:4px 6px}
.quarn-content th{background:#F2F2F2}
.quarn-content img{display:block;margin:.5em auto;max-width:100%}
.quarn-content hr{border:none;border-top:1px solid #999999;margin:1em 0}
.quarn-content ol.footnotes{font-size:10.5pt}
.quarn-content a.fn-back{margin-left:.3em}
nav.pdf-toc{break-after:page}
nav.pdf-toc .pdf-toc-title{font-family:SimHei,sans-serif;font-size:16pt;text-align:center;margin:0 0 1em}
nav.pdf-toc ol{list-style:none;margin:0;padding:0}
nav.pdf-toc li{margin:.3em 0}
nav.pdf-toc a{color:#000000;text-decoration:none}
nav.pdf-toc .toc-l2{padding-left:1.5em}
nav.pdf-toc .toc-l3,nav.pdf-toc .toc-l4,nav.pdf-toc .toc-l5,nav.pdf-toc .toc-l6{padding-left:3em}`;

function basicStyles(params: PdfParams): string {
  const number = params.pageNumbers
    ? `@bottom-center{content:"— " counter(page) " —";font-family:SimSun,serif;font-size:10.5pt}`
    : "";
  return `@page{size:A4;margin:25mm;${number}}\n${BASIC_STYLES}\n${pageBreakRules(params.pageBreak)}`;
}

/** The publishing-style A4 document: SimSun body, SimHei headings, "— N —" page numbers. */
export async function buildBasicPdf(
  doc: Node,
  vaultRoot: string,
  params: PdfParams,
  title: string,
  preview = false,
): Promise<PdfDocument> {
  const [body, katexStyles] = await Promise.all([renderBodyElement(doc, vaultRoot), katexCssFor(preview ? "page" : "embedded")]);
  const styles = [katexStyles, basicStyles(params)];
  if (preview) styles.push(PREVIEW_PADDING);
  const html = htmlPage({ title, styles, body: body.innerHTML, before: params.toc ? contentsPage(body) : "" });
  return { html, width: PDF_PAGE_WIDTH, background: "#FFFFFF" };
}

interface PdfTheme {
  paper: string;
  ink1: string;
  ink2: string;
  ink3: string;
  accent: string;
  hairline: string;
  surface: string;
  codeBg: string;
}

const PDF_THEMES: Record<PdfProParams["theme"], PdfTheme> = {
  warm: { paper: "#FFFFFF", ink1: "#2E2A24", ink2: "#5A5248", ink3: "#8A7F6F", accent: "#9A5B34", hairline: "#D8CDBA", surface: "#F4EFE4", codeBg: "#EFE7D6" },
  cool: { paper: "#FFFFFF", ink1: "#23292E", ink2: "#4B555C", ink3: "#7C868D", accent: "#3A6E7A", hairline: "#CDD6DB", surface: "#EEF2F4", codeBg: "#E4EAED" },
  plain: { paper: "#FFFFFF", ink1: "#1A1A1A", ink2: "#3D3D3D", ink3: "#777777", accent: "#8A8A8A", hairline: "#CCCCCC", surface: "#F4F4F4", codeBg: "#EDEDED" },
};

const FURNITURE_STACK = "'Source Han Sans SC','Noto Sans SC','PingFang SC','Microsoft YaHei',SimHei,sans-serif";

function furniture(params: PdfProParams, t: PdfTheme): string {
  const font = `font-family:${FURNITURE_STACK};font-size:8pt;color:${t.ink3}`;
  const rule = `.5pt solid ${t.hairline}`;
  const boxes: string[] = [];
  const blank: string[] = [];
  if (params.headerText) {
    boxes.push(`@top-center{content:${cssString(params.headerText)};${font};border-bottom:${rule};vertical-align:bottom;padding-bottom:2.5mm}`);
    blank.push("@top-center{content:none;border:none}");
  }
  if (params.footerText || params.pageNumbers) {
    const footer = params.footerText ? cssString(params.footerText) : `""`;
    const number = params.pageNumbers ? `counter(page) " / " counter(pages)` : `""`;
    const bottom = `${font};border-top:${rule};vertical-align:top;padding-top:2.5mm`;
    boxes.push(`@bottom-left{content:${footer};${bottom};text-align:left}`);
    boxes.push(`@bottom-center{content:"";${bottom}}`);
    boxes.push(`@bottom-right{content:${number};${bottom};text-align:right}`);
    blank.push("@bottom-left{content:none;border:none}", "@bottom-center{content:none;border:none}", "@bottom-right{content:none;border:none}");
  }
  return `@page{size:A4;margin:25mm 22mm;${boxes.join("")}}\n@page:first{${blank.join("")}}`;
}

function standardStyles(params: PdfProParams, t: PdfTheme): string {
  const c = ".quarn-content";
  return `${furniture(params, t)}
html,body{margin:0;background:${t.paper};color:${t.ink1}}
body{font-family:${SERIF_STACK};font-size:12pt;line-height:1.7}
${c} h1,${c} h2,${c} h3,${c} h4,${c} h5,${c} h6{font-family:${SERIF_STACK};color:${t.ink1};font-weight:700;break-after:avoid;line-height:1.4;margin:1.2em 0 .6em}
${c} > :first-child{margin-top:0}
${c} h1{font-size:19pt;padding-bottom:.3em;border-bottom:1.5pt solid ${t.ink1}}
${c} h2{font-size:15pt;padding-left:.5em;border-left:4px solid ${t.accent}}
${c} h3{font-size:13pt;color:${t.accent}}
${c} h4,${c} h5,${c} h6{font-size:12pt;color:${t.ink2}}
${c} p{margin:0 0 .6em;text-align:justify;text-indent:2em;orphans:2;widows:2}
${c} h1 + p,${c} h2 + p,${c} h3 + p,${c} h4 + p,${c} h5 + p,${c} h6 + p{text-indent:0}
${c} li p,${c} td p,${c} th p,${c} blockquote p,${c} p.katex-block{text-indent:0}
${c} ul,${c} ol{margin:0 0 .6em;padding-left:1.8em}
${c} ul li::marker,${c} ol li::marker{color:${t.accent}}
${c} a{color:${t.accent};text-decoration:none}
${c} blockquote{margin:0 0 .8em;padding:.6em 1em;background:${t.surface};border-left:4px solid ${t.accent};color:${t.ink2};font-style:normal}
${c} code{font-family:${MONO_STACK};font-size:.88em;background:${t.codeBg};padding:.05em .3em;border-radius:3px}
${c} pre{background:${t.codeBg};padding:8px 12px;border-radius:4px;white-space:pre;overflow:hidden;font-size:9.5pt;line-height:1.5;break-inside:avoid}
${c} pre code{background:none;padding:0}
${c} table{width:100%;border-collapse:collapse;font-size:10.5pt;margin:0 0 .8em;break-inside:avoid}
${c} th{background:${t.ink1};color:${t.paper};font-weight:700;text-align:left}
${c} th,${c} td{padding:5px 8px}
${c} tr:nth-child(even) td{background:${t.surface}}
${c} img{display:block;margin:.6em auto;max-width:100%}
${c} hr{border:none;text-align:center;color:${t.accent};margin:1.2em 0}
${c} hr::after{content:"\\2767";font-size:13pt}
${c} hr.fn-rule{border-top:.5pt solid ${t.hairline};margin:1.6em 0 .6em}
${c} hr.fn-rule::after{content:none}
${c} ol.footnotes{font-size:10pt;color:${t.ink2}}
${c} a.fn-back{margin-left:.3em}
section.pdf-cover{height:247mm;box-sizing:border-box;display:flex;flex-direction:column;justify-content:center;align-items:center;text-align:center;break-after:page;position:relative;overflow:hidden}
section.pdf-cover .pdf-cover-title{font-family:${SERIF_STACK};font-size:30pt;font-weight:700;line-height:1.35;color:${t.ink1};padding:0 8mm}
section.pdf-cover .pdf-cover-rule{width:64px;height:3px;background:${t.accent};margin:9mm auto 0}
section.pdf-cover .pdf-cover-author{position:absolute;bottom:12mm;left:0;right:0;font-size:12pt;color:${t.ink2};letter-spacing:.1em}
nav.pdf-toc{break-after:page;width:62%;margin:0 auto;text-align:center}
nav.pdf-toc .pdf-toc-title{font-family:${SERIF_STACK};font-size:22pt;margin:8mm 0 10mm;border:none;padding:0}
nav.pdf-toc ol{list-style:none;margin:0;padding:0}
nav.pdf-toc li{margin:.45em 0}
nav.pdf-toc a{color:${t.ink1};text-decoration:none}
nav.pdf-toc .toc-l1{font-size:13pt;font-weight:600}
nav.pdf-toc .toc-l2{font-size:11.5pt;color:${t.ink2}}
nav.pdf-toc .toc-l3,nav.pdf-toc .toc-l4,nav.pdf-toc .toc-l5,nav.pdf-toc .toc-l6{font-size:10.5pt;color:${t.ink3}}
${pageBreakRules(params.pageBreak)}`;
}

/** Takes the body's first first-level heading out; its text titles the cover. */
function takeCoverTitle(body: HTMLElement, fallback: string): string {
  const heading = Array.from(body.children).find((el) => el.tagName === "H1");
  if (!heading) return fallback;
  const text = (heading.textContent ?? "").trim();
  heading.remove();
  return text || fallback;
}

function coverPage(title: string, author: string): string {
  const name = author.trim();
  return (
    `<section class="pdf-cover"><div class="pdf-cover-title">${md.utils.escapeHtml(title)}</div>` +
    `<div class="pdf-cover-rule"></div>` +
    (name ? `<div class="pdf-cover-author">${md.utils.escapeHtml(name)}</div>` : "") +
    `</section>\n`
  );
}

/** The branded A4 document: optional cover, themed headings, header and footer furniture. */
export async function buildStandardPdf(
  doc: Node,
  vaultRoot: string,
  params: PdfProParams,
  title: string,
  preview = false,
): Promise<PdfDocument> {
  const theme = PDF_THEMES[params.theme] ?? PDF_THEMES.warm;
  const [body, katexStyles] = await Promise.all([renderBodyElement(doc, vaultRoot), katexCssFor(preview ? "page" : "embedded")]);
  const cover = params.coverEnabled ? coverPage(takeCoverTitle(body, title), params.authorName) : "";
  const contents = params.toc ? contentsPage(body) : "";
  const styles = [katexStyles, standardStyles(params, theme)];
  if (preview) styles.push(PREVIEW_PADDING);
  const html = htmlPage({ title, styles, body: body.innerHTML, before: cover + contents });
  return { html, width: PDF_PAGE_WIDTH, background: theme.paper };
}

// The settings form under the cards, one per template card.
import { useDisplayStore } from "../../app/stores/displayStore";
import type { CardFont } from "../settings/exportSettingsStore";
import { useExportSettingsStore as useSettings } from "../settings/exportSettingsStore";
import {
  ALIGNMENTS,
  CARD_FONTS,
  CARD_LINE_HEIGHTS,
  CARD_PARA_GAPS,
  CARD_TITLE_SIZES,
  GENRES,
  NOTE_THEMES,
  PAGE_BREAKS,
  PDF_THEMES,
  RATIOS,
  STANDARD_THEMES,
  WORD_BODY_SIZES,
  WORD_INDENTS,
  WORD_LINE_SPACINGS,
  WORD_MARGINS,
  WORD_PARA_SPACINGS,
  WORD_TITLE_SIZES,
  XHS_CREAM_FONTS,
  XHS_CREAM_THEMES,
  type Option,
} from "../settings/options";
import { ChoiceRow, Group, ReadOnlyRow, Row, Switch, SwitchRow, TextRow, type BorrowedPill } from "./controls";
import { FontPicker } from "./FontPicker";
import type { CardId } from "./sections";

const NO_HEADER = "留空不显示";

/** The "自定义" font pill: the display settings' custom font, when one is set. */
function useCustomFontPill(customFont: string, set: (font: string) => void): BorrowedPill {
  const displayFont = useDisplayStore((s) => s.customFont);
  return {
    label: "自定义",
    available: displayFont !== "",
    active: customFont !== "",
    onPick: () => set(displayFont),
    tipAvailable: "使用当前编辑器的自定义字体",
    tipMissing: "请先在设置中启用自定义字体",
  };
}

function FontRow({ options, font, customFont, onChange }: {
  options: Option<CardFont>[];
  font: CardFont;
  customFont: string;
  onChange: (patch: { font?: CardFont; customFont: string }) => void;
}) {
  const borrowed = useCustomFontPill(customFont, (name) => onChange({ customFont: name }));
  return <ChoiceRow label="字体" options={options} value={font} onChange={(value) => onChange({ font: value, customFont: "" })} borrowed={borrowed} />;
}

function AuthorRow({ enabled, name, onChange }: { enabled: boolean; name: string; onChange: (patch: { authorEnabled?: boolean; authorName?: string }) => void }) {
  return (
    <Row label="作者署名">
      <div className="xp-inline">
        <Switch label="作者署名" checked={enabled} onChange={(on) => onChange({ authorEnabled: on })} />
        {enabled && <input className="xp-input" value={name} placeholder="请输入作者名" onChange={(e) => onChange({ authorName: e.target.value })} />}
      </div>
    </Row>
  );
}

function WordStandardForm() {
  const p = useSettings((s) => s.wordParams);
  const set = useSettings((s) => s.setWordParams);
  return (
    <Group title="排版设置">
      <ReadOnlyRow label="标题字体" value="黑体" />
      <ReadOnlyRow label="正文字体" value="宋体" />
      <ChoiceRow label="标题字号" options={WORD_TITLE_SIZES} value={p.titleFontSizePt} onChange={(v) => set({ titleFontSizePt: v })} />
      <ChoiceRow label="正文字号" options={WORD_BODY_SIZES} value={p.bodyFontSizePt} onChange={(v) => set({ bodyFontSizePt: v })} />
      <ReadOnlyRow label="行距" value="1.5 倍" />
      <ReadOnlyRow label="段距" value="无" />
      <ReadOnlyRow label="首行缩进" value="2 字符" />
      <SwitchRow label="页码" checked={p.pageNumbers} onChange={(v) => set({ pageNumbers: v })} />
    </Group>
  );
}

function WordCustomForm() {
  const p = useSettings((s) => s.wordProParams);
  const set = useSettings((s) => s.setWordProParams);
  return (
    <Group title="排版设置">
      <Row label="标题字体">
        <FontPicker value={p.titleFontFamily} presetLabel="黑体" onChange={(v) => set({ titleFontFamily: v })} />
      </Row>
      <Row label="正文字体">
        <FontPicker value={p.bodyFontFamily} presetLabel="宋体" onChange={(v) => set({ bodyFontFamily: v })} />
      </Row>
      <ChoiceRow label="标题字号" options={WORD_TITLE_SIZES} value={p.titleFontSizePt} onChange={(v) => set({ titleFontSizePt: v })} />
      <ChoiceRow label="正文字号" options={WORD_BODY_SIZES} value={p.bodyFontSizePt} onChange={(v) => set({ bodyFontSizePt: v })} />
      <ChoiceRow label="行距" options={WORD_LINE_SPACINGS} value={p.lineSpacingPt} onChange={(v) => set({ lineSpacingPt: v })} />
      <ChoiceRow label="段距" options={WORD_PARA_SPACINGS} value={p.paraSpacingPt} onChange={(v) => set({ paraSpacingPt: v })} />
      <ChoiceRow label="首行缩进" options={WORD_INDENTS} value={p.firstLineIndentChars} onChange={(v) => set({ firstLineIndentChars: v })} />
      <ChoiceRow label="页边距" options={WORD_MARGINS} value={p.pageMarginMm} onChange={(v) => set({ pageMarginMm: v })} />
      <SwitchRow label="页码" checked={p.pageNumbers} onChange={(v) => set({ pageNumbers: v })} />
      <TextRow label="页眉文字" value={p.headerText} placeholder={NO_HEADER} onChange={(v) => set({ headerText: v })} />
      <TextRow label="页脚文字" value={p.footerText} placeholder={NO_HEADER} onChange={(v) => set({ footerText: v })} />
    </Group>
  );
}

function SubmissionForm() {
  const sub = useSettings((s) => s.submission);
  const { setSubmission, setSubmissionLit, setSubmissionAcademic } = useSettings.getState();
  const toggle = <Switch label="补全投稿信息" checked={sub.enabled} onChange={(on) => setSubmission({ enabled: on })} />;
  return (
    <Group title="补全投稿信息" extra={toggle}>
      {sub.enabled && (
        <>
          <div className="xp-tabs" role="tablist">
            {(
              [
                ["lit", "文学投稿"],
                ["academic", "学术论文"],
              ] as const
            ).map(([tab, label]) => (
              <button
                key={tab}
                type="button"
                role="tab"
                aria-selected={sub.tab === tab}
                className={`xp-tab${sub.tab === tab ? " on" : ""}`}
                onClick={() => setSubmission({ tab })}
              >
                {label}
              </button>
            ))}
          </div>
          {sub.tab === "lit" ? (
            <>
              <TextRow label="作者" value={sub.lit.author} placeholder="笔名 / 真实姓名" onChange={(v) => setSubmissionLit({ author: v })} />
              <ChoiceRow label="体裁" options={GENRES} value={sub.lit.genre} onChange={(v) => setSubmissionLit({ genre: v })} />
              <SwitchRow label="字数" checked={sub.lit.includeWordCount} onChange={(v) => setSubmissionLit({ includeWordCount: v })} />
            </>
          ) : (
            <>
              <TextRow label="题名" value={sub.academic.title} placeholder="论文标题" onChange={(v) => setSubmissionAcademic({ title: v })} />
              <TextRow label="作者" value={sub.academic.author} placeholder="作者姓名" onChange={(v) => setSubmissionAcademic({ author: v })} />
              <TextRow label="单位" value={sub.academic.affiliation} placeholder="单位，城市 邮编" onChange={(v) => setSubmissionAcademic({ affiliation: v })} />
              <TextRow label="摘要" value={sub.academic.abstract} placeholder="200–300 字" multiline onChange={(v) => setSubmissionAcademic({ abstract: v })} />
              <TextRow label="关键词" value={sub.academic.keywords} placeholder="用顿号分隔，3–5 个" onChange={(v) => setSubmissionAcademic({ keywords: v })} />
            </>
          )}
        </>
      )}
    </Group>
  );
}

function PdfBasicForm() {
  const p = useSettings((s) => s.pdfParams);
  const set = useSettings((s) => s.setPdfParams);
  return (
    <Group title="排版设置">
      <ChoiceRow label="分页方式" options={PAGE_BREAKS} value={p.pageBreak} onChange={(v) => set({ pageBreak: v })} />
      <SwitchRow label="插入目录" checked={p.toc} onChange={(v) => set({ toc: v })} />
      <SwitchRow label="页码" checked={p.pageNumbers} onChange={(v) => set({ pageNumbers: v })} />
    </Group>
  );
}

function PdfStandardForm() {
  const p = useSettings((s) => s.pdfProParams);
  const set = useSettings((s) => s.setPdfProParams);
  return (
    <Group title="排版设置">
      <ChoiceRow label="主题" options={PDF_THEMES} value={p.theme} onChange={(v) => set({ theme: v })} />
      <Row label="封面页">
        <div className="xp-inline">
          <Switch label="封面页" checked={p.coverEnabled} onChange={(v) => set({ coverEnabled: v })} />
          {p.coverEnabled && (
            <input className="xp-input" value={p.authorName} placeholder="作者署名（留空不显示）" onChange={(e) => set({ authorName: e.target.value })} />
          )}
        </div>
      </Row>
      <TextRow label="页眉文字" value={p.headerText} placeholder={NO_HEADER} onChange={(v) => set({ headerText: v })} />
      <TextRow label="页脚文字" value={p.footerText} placeholder={NO_HEADER} onChange={(v) => set({ footerText: v })} />
      <ChoiceRow label="分页方式" options={PAGE_BREAKS} value={p.pageBreak} onChange={(v) => set({ pageBreak: v })} />
      <SwitchRow label="页码" checked={p.pageNumbers} onChange={(v) => set({ pageNumbers: v })} />
      <SwitchRow label="插入目录" checked={p.toc} onChange={(v) => set({ toc: v })} note="目录可点击跳转，受打印引擎限制不显示页码。" />
    </Group>
  );
}

function HtmlStandardForm() {
  const p = useSettings((s) => s.htmlParams);
  const set = useSettings((s) => s.setHtmlParams);
  return (
    <Group title="排版设置">
      <ChoiceRow label="主题" options={STANDARD_THEMES} value={p.theme} onChange={(v) => set({ theme: v })} />
    </Group>
  );
}

function LongDarkForm() {
  const p = useSettings((s) => s.longProParams);
  const set = useSettings((s) => s.setLongProParams);
  return (
    <Group title="排版设置">
      <FontRow options={CARD_FONTS} font={p.font} customFont={p.customFont} onChange={set} />
      <ChoiceRow label="主题" options={STANDARD_THEMES} value={p.theme} onChange={(v) => set({ theme: v })} />
      <ChoiceRow label="标题对齐" options={ALIGNMENTS} value={p.titleAlign} onChange={(v) => set({ titleAlign: v })} />
      <SwitchRow label="字数 / 阅读时长提示" checked={p.showWordCount} onChange={(v) => set({ showWordCount: v })} />
      <AuthorRow enabled={p.authorEnabled} name={p.authorName} onChange={set} />
    </Group>
  );
}

function XhsCreamForm() {
  const p = useSettings((s) => s.xhsParams);
  const set = useSettings((s) => s.setXhsParams);
  const displayTheme = useDisplayStore((s) => s.customTheme);
  const themePill: BorrowedPill = {
    label: "自设",
    available: displayTheme !== null,
    active: p.customTheme !== null,
    onPick: () => set({ customTheme: displayTheme }),
    tipAvailable: "使用当前编辑器的自定义主题",
    tipMissing: "请先在设置中启用自定义主题",
  };
  return (
    // The cover-image switch and upload area are left out: no card template draws a cover image.
    <Group title="排版设置">
      <FontRow options={XHS_CREAM_FONTS} font={p.font} customFont={p.customFont} onChange={set} />
      <ChoiceRow label="主题" options={XHS_CREAM_THEMES} value={p.theme} onChange={(v) => set({ theme: v, customTheme: null })} borrowed={themePill} />
      <ChoiceRow label="比例" options={RATIOS} value={p.ratio} onChange={(v) => set({ ratio: v })} />
      <ChoiceRow label="标题字号" options={CARD_TITLE_SIZES} value={p.titleSize} onChange={(v) => set({ titleSize: v })} />
      <ChoiceRow label="标题对齐" options={ALIGNMENTS} value={p.titleAlign} onChange={(v) => set({ titleAlign: v })} />
      <ChoiceRow label="行间距" options={CARD_LINE_HEIGHTS} value={p.lineHeight} onChange={(v) => set({ lineHeight: v })} />
      <ChoiceRow label="段间距" options={CARD_PARA_GAPS} value={p.paraGap} onChange={(v) => set({ paraGap: v })} />
      <SwitchRow label="首行缩进" checked={p.indent} onChange={(v) => set({ indent: v })} />
      <SwitchRow label="字数 / 阅读时长提示" checked={p.showWordCount} onChange={(v) => set({ showWordCount: v })} />
      <AuthorRow enabled={p.authorEnabled} name={p.authorName} onChange={set} />
    </Group>
  );
}

/** The xhs-mag and xhs-note forms differ only in their themes and their cover glyph. */
function XhsGroupedForm({ note }: { note: boolean }) {
  const p = useSettings((s) => (note ? s.xhsCreamParams : s.xhsProParams));
  const set = useSettings((s) => (note ? s.setXhsCreamParams : s.setXhsProParams)) as (patch: Record<string, unknown>) => void;
  const glyph = "coverBloom" in p ? p.coverBloom : p.coverSeal;
  return (
    <Group title="排版设置">
      <FontRow options={CARD_FONTS} font={p.font} customFont={p.customFont} onChange={set} />
      <ChoiceRow label="比例" options={RATIOS} value={p.ratio} onChange={(v) => set({ ratio: v })} />
      <ChoiceRow<string> label="主题" options={note ? NOTE_THEMES : STANDARD_THEMES} value={p.theme} onChange={(v) => set({ theme: v })} />
      <ChoiceRow label="行间距" options={CARD_LINE_HEIGHTS} value={p.lineHeight} onChange={(v) => set({ lineHeight: v })} />
      <ChoiceRow label="段间距" options={CARD_PARA_GAPS} value={p.paraGap} onChange={(v) => set({ paraGap: v })} />
      <SwitchRow label="首行缩进" checked={p.indent} onChange={(v) => set({ indent: v })} />
      <TextRow
        label={note ? "封面花苞字" : "封面印章字"}
        value={glyph}
        maxLength={2}
        placeholder={note ? "❀" : "璟"}
        onChange={(v) => set(note ? { coverBloom: v } : { coverSeal: v })}
      />
      <TextRow label="封面附语" value={p.coverKicker} placeholder={NO_HEADER} onChange={(v) => set({ coverKicker: v })} />
      <TextRow label="页脚文字" value={p.footerText} placeholder={NO_HEADER} onChange={(v) => set({ footerText: v })} />
      <SwitchRow label="字数 / 阅读时长提示" checked={p.showWordCount} onChange={(v) => set({ showWordCount: v })} />
      <AuthorRow enabled={p.authorEnabled} name={p.authorName} onChange={set} />
    </Group>
  );
}

function Note({ text }: { text: string }) {
  return <div className="xp-card-note">{text}</div>;
}

export function CardSettings({ card }: { card: CardId }) {
  switch (card) {
    case "word-standard":
      return (
        <>
          <WordStandardForm />
          <SubmissionForm />
        </>
      );
    case "word-custom":
      return (
        <>
          <WordCustomForm />
          <SubmissionForm />
        </>
      );
    case "pdf-basic":
      return <PdfBasicForm />;
    case "pdf-standard":
      return <PdfStandardForm />;
    case "html-basic":
      return <Note text="基础版套用当前编辑器主题，无需设置。" />;
    case "html-standard":
      return <HtmlStandardForm />;
    case "long-paper":
      return <Note text="基础版套用当前编辑器排版，无需设置。" />;
    case "long-dark":
      return <LongDarkForm />;
    case "xhs-cream":
      return <XhsCreamForm />;
    case "xhs-mag":
      return <XhsGroupedForm note={false} />;
    case "xhs-note":
      return <XhsGroupedForm note />;
    default:
      return null;
  }
}

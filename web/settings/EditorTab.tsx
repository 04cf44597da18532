// "编辑器": the writing surface's measures, Markdown typing and where a vault keeps its files.
import { useDisplayStore } from "../app/stores/displayStore";
import type { DisplaySettings } from "../app/types";
import { Choices, SettingRow, Switch, type Choice } from "./controls";

const WIDTHS: Choice<DisplaySettings["editorWidth"]>[] = [
  { value: 720, label: "紧凑" },
  { value: 900, label: "标准" },
  { value: 1080, label: "宽松" },
];
const LINE_HEIGHTS: Choice<DisplaySettings["lineHeight"]>[] = [
  { value: 1.5, label: "紧凑" },
  { value: 1.8, label: "默认" },
  { value: 2.2, label: "宽松" },
];
const PARA_SPACINGS: Choice<DisplaySettings["paraSpacing"]>[] = [
  { value: 0.5, label: "紧凑" },
  { value: 1, label: "默认" },
  { value: 1.5, label: "宽松" },
];
const HEADING_ALIGNS: Choice<DisplaySettings["headingAlign"]>[] = [
  { value: "left", label: "默认" },
  { value: "h1-center", label: "H1 居中" },
  { value: "all-center", label: "全部居中" },
];

const store = useDisplayStore.getState;

export function EditorTab() {
  const width = useDisplayStore((s) => s.editorWidth);
  const lineHeight = useDisplayStore((s) => s.lineHeight);
  const paraSpacing = useDisplayStore((s) => s.paraSpacing);
  const headingAlign = useDisplayStore((s) => s.headingAlign);
  const indent = useDisplayStore((s) => s.indent);
  const markdownInput = useDisplayStore((s) => s.markdownInput);
  return (
    <div className="settings-tab">
      <section className="settings-section">
        <h3>显示</h3>
        <SettingRow title="编辑区宽度">
          <Choices label="编辑区宽度" choices={WIDTHS} current={width} onChoose={(v) => store().setEditorWidth(v)} />
        </SettingRow>
        <SettingRow title="行间距">
          <Choices label="行间距" choices={LINE_HEIGHTS} current={lineHeight} onChoose={(v) => store().setLineHeight(v)} />
        </SettingRow>
        <SettingRow title="段间距">
          <Choices label="段间距" choices={PARA_SPACINGS} current={paraSpacing} onChoose={(v) => store().setParaSpacing(v)} />
        </SettingRow>
        <SettingRow title="标题对齐">
          <Choices label="标题对齐" choices={HEADING_ALIGNS} current={headingAlign} onChoose={(v) => store().setHeadingAlign(v)} />
        </SettingRow>
        <SettingRow title="首行缩进">
          <Switch label="首行缩进" checked={indent} onChange={(v) => store().setIndent(v)} />
        </SettingRow>
      </section>
      <section className="settings-section">
        <h3>Markdown 行为</h3>
        <SettingRow title="Markdown 语法输入" hint="开启后，输入 **加粗** / # 标题 / - 列表 等语法会自动转换为格式">
          <Switch label="Markdown 语法输入" checked={markdownInput} onChange={(v) => store().setMarkdownInput(v)} />
        </SettingRow>
      </section>
      <section className="settings-section">
        <h3>存储</h3>
        <SettingRow title="图片缓存目录">
          <span className="setting-value">&lt;书架根目录&gt;/.images</span>
        </SettingRow>
        <SettingRow title="历史记录缓存目录">
          <span className="setting-value">&lt;书架根目录&gt;/.history</span>
        </SettingRow>
      </section>
    </div>
  );
}

// The export panel's sections and their template cards, in the order shown.

export type SectionId = "word" | "pdf" | "basic" | "mp-long" | "mp" | "zhihu" | "xhs-pic";

export type CardId =
  | "word-standard"
  | "word-custom"
  | "pdf-basic"
  | "pdf-standard"
  | "html-basic"
  | "html-standard"
  | "long-paper"
  | "long-dark"
  | "mp-classic"
  | "mp-elegant"
  | "mp-magazine"
  | "mp-terminal"
  | "mp-muji"
  | "zhihu"
  | "xhs-text"
  | "xhs-cream"
  | "xhs-mag"
  | "xhs-note";

/** What a card produces; decides its thumbnail and its preview. */
export type CardKind = "word" | "pdf" | "html" | "long" | "article" | "text" | "cards";

export interface CardDef {
  id: CardId;
  name: string;
  subtitle: string;
  kind: CardKind;
}

export interface SectionDef {
  id: SectionId;
  nav: string;
  title: string;
  description: string;
  action: string;
  /** One column (cards, then settings) or two with a preview on the right. */
  columns: 1 | 2;
  cards: CardDef[];
}

const card = (id: CardId, name: string, subtitle: string, kind: CardKind): CardDef => ({ id, name, subtitle, kind });

export const SECTIONS: SectionDef[] = [
  {
    id: "word",
    nav: "Word",
    title: "Word · 文学 / 论文",
    description: "朴素审稿格式 · 宋体小四 · 首行缩进 2 字",
    action: "导出",
    columns: 1,
    cards: [card("word-standard", "文学 / 论文", "通用朴素审稿排版", "word"), card("word-custom", "自定义", "字体 · 字号 · 行距可调", "word")],
  },
  {
    id: "pdf",
    nav: "PDF",
    title: "PDF",
    description: "A4 分页排版 · 出版级中文格式",
    action: "导出",
    columns: 2,
    cards: [card("pdf-basic", "PDF 文档", "出版级排版格式", "pdf"), card("pdf-standard", "标准版", "品牌排版 · 进阶", "pdf")],
  },
  {
    id: "basic",
    nav: "HTML",
    title: "HTML",
    description: "内联样式 · 单文件离线可读",
    action: "导出",
    columns: 2,
    cards: [card("html-basic", "HTML 网页", "内联样式 · 单文件", "html"), card("html-standard", "进阶 HTML", "精修排版 · 移动端适配", "html")],
  },
  {
    id: "mp-long",
    nav: "长图",
    title: "长图",
    description: "固定宽度整图输出 · 高度随内容自适应",
    action: "导出",
    columns: 2,
    cards: [card("long-paper", "长图", "套用编辑器排版", "long"), card("long-dark", "标准版", "品牌排版 · 进阶", "long")],
  },
  {
    id: "mp",
    nav: "公众号文章",
    title: "公众号 · 文章",
    description: "精修排版模板 · 一键复制",
    action: "复制",
    columns: 2,
    cards: [
      card("mp-classic", "典雅", "双线标题 · 居中对齐", "article"),
      card("mp-elegant", "青趣", "青瓷 · 宣纸点睛", "article"),
      card("mp-magazine", "墨朱", "黑白杂志 · 朱橘点睛", "article"),
      card("mp-terminal", "终端", "深墨底 · 荧光青", "article"),
      card("mp-muji", "素简", "留白 · 雾霾蓝", "article"),
    ],
  },
  {
    id: "zhihu",
    nav: "知乎 / 小红书文案",
    title: "知乎 / 小红书文案",
    description: "自动转换排版 · 一键复制",
    action: "复制",
    columns: 1,
    cards: [card("zhihu", "知乎标准排版", "自动转换 · 一键复制", "text"), card("xhs-text", "小红书文案", "自动分段 · 表情 · 标签", "text")],
  },
  {
    id: "xhs-pic",
    nav: "小红书图文",
    title: "小红书 · 图文",
    description: "遵照小红书固定比例 · 多张成组导出",
    action: "导出",
    columns: 2,
    cards: [
      card("xhs-cream", "书笺", "优雅书笺 · 简净", "cards"),
      card("xhs-mag", "书函", "暖墨书卷 · 成组", "cards"),
      card("xhs-note", "手账", "温馨治愈 · 成组", "cards"),
    ],
  },
];

export function sectionOf(id: SectionId): SectionDef {
  return SECTIONS.find((s) => s.id === id)!;
}

export function cardOf(id: CardId): CardDef {
  for (const section of SECTIONS) {
    const found = section.cards.find((c) => c.id === id);
    if (found) return found;
  }
  throw new Error(`unknown card ${id}`);
}

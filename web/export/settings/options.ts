// The choices the settings forms offer: value and label, in the order shown.

export interface Option<T> {
  value: T;
  label: string;
}

export interface Swatch<T> extends Option<T> {
  color: string;
}

const o = <T,>(value: T, label: string): Option<T> => ({ value, label });
const s = <T,>(value: T, label: string, color: string): Swatch<T> => ({ value, label, color });

export const WORD_TITLE_SIZES = [o(16, "三号"), o(15, "小三")];
export const WORD_BODY_SIZES = [o(12, "小四"), o(10.5, "五号")];
export const WORD_LINE_SPACINGS = [o(18, "1.5 倍"), o(20, "1.75 倍"), o(24, "2 倍")];
export const WORD_PARA_SPACINGS = [o(0, "无"), o(6, "小"), o(12, "大")];
export const WORD_INDENTS = [o(0, "无"), o(2, "2 字符")];
export const WORD_MARGINS = [o(20, "窄"), o(25, "标准"), o(30, "宽")];
export const PAGE_BREAKS = [o("h1" as const, "按 H1"), o("h2" as const, "按 H2"), o("none" as const, "不分页")];
export const RATIOS = [o("3:4" as const, "3:4"), o("3:5" as const, "3:5")];
export const CARD_TITLE_SIZES = [o("36", "小号"), o("44", "中号"), o("52", "大号")];
export const ALIGNMENTS = [o("left" as const, "居左"), o("center" as const, "居中"), o("right" as const, "居右")];
export const CARD_LINE_HEIGHTS = [o("1.5", "紧凑"), o("1.8", "标准"), o("2.1", "宽松")];
export const CARD_PARA_GAPS = [o("0.4", "紧凑"), o("1.2", "标准"), o("2.0", "宽松")];

export const XHS_CREAM_FONTS = [
  o("default" as const, "默认"),
  o("siyuan-song" as const, "思源宋体"),
  o("zhuque" as const, "朱雀仿宋"),
  o("xiaolai" as const, "小赖字体"),
  o("huiwen" as const, "汇文明朝"),
];
export const CARD_FONTS = [
  o("default" as const, "默认"),
  o("siyuan-song" as const, "思源宋体"),
  o("kai" as const, "朱雀仿宋"),
  o("xiaolai" as const, "小赖字体"),
  o("huiwen" as const, "汇文明朝"),
];

export const XHS_CREAM_THEMES = [
  s("default" as const, "云霜", "#90908A"),
  s("dark" as const, "黑芝", "#3C3B37"),
  s("matcha" as const, "薄荷", "#9DB8A8"),
  s("apricot" as const, "桃露", "#CBA898"),
];
export const STANDARD_THEMES = [
  s("warm" as const, "暖墨", "#9A5B34"),
  s("cool" as const, "冷素", "#3A6E7A"),
  s("night" as const, "深夜", "#D8A86A"),
];
export const PDF_THEMES = [
  s("warm" as const, "暖墨", "#9A5B34"),
  s("cool" as const, "冷素", "#3A6E7A"),
  s("plain" as const, "纯白", "#333333"),
];
export const NOTE_THEMES = [
  s("apricot" as const, "奶杏", "#C98A7A"),
  s("matcha" as const, "抹茶", "#8AA582"),
  s("taro" as const, "藕粉", "#C58CA0"),
];

export const GENRES = ["短篇", "中篇", "长篇", "散文", "诗歌"].map((g) => o(g, g));

// Footer messages shared by the exporters.
export const SAVED = "已保存";
export const GENERATING = "生成中…";

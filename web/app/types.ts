// Records exchanged with the host, in the shapes the host answers them.

export interface Vault {
  name: string;
  path: string;
  lastOpenedAt: number;
  lastFile?: string | null;
  createdAt?: number;
}

/** A vault as the page holds it; `loose` marks the pseudo-vault of a single outside file. */
export interface VaultRecord extends Vault {
  kind?: "loose";
}

export interface TreeNode {
  name: string;
  path: string;
  isDir: boolean;
  children?: TreeNode[] | null;
  modifiedAt: number;
  createdAt: number;
}

export interface LastSession {
  vaultPath: string;
  filePath: string;
}

export interface PendingOpenFile {
  path: string;
  root: string;
  fileName: string;
  modifiedAt: number;
  createdAt: number;
  vaultPath: string | null;
}

export interface CustomTheme {
  workspace: string;
  card: string;
  text1: string;
  text2: string;
  text3: string;
  accent: string;
}

export type ThemeName = "default" | "matcha" | "apricot" | "dark" | "custom";
export type FontFamily = "default" | "siyuan-song" | "kai" | "xiaolai" | "huiwen";
export type UiFontFamily = "default" | "siyuan-song" | "kai";
export type HeadingAlign = "left" | "h1-center" | "all-center";

export interface DisplaySettings {
  theme: ThemeName;
  fontFamily: FontFamily;
  fontSize: 16 | 18 | 20;
  uiFontFamily: UiFontFamily;
  editorWidth: 720 | 900 | 1080;
  lineHeight: 1.5 | 1.8 | 2.2;
  paraSpacing: 0.5 | 1 | 1.5;
  headingAlign: HeadingAlign;
  indent: boolean;
  markdownInput: boolean;
  vaultView: "list" | "grid";
  vaultSort: "recent" | "name" | "added";
  customTheme: CustomTheme | null;
  customMainColor: string;
  customMode: "light" | "dark";
  customFont: string;
  customUiFont: string;
  customFontMemo: string;
}

export interface HistoryEntry {
  id: string;
  label: string | null;
  isAuto: boolean;
  wordCount: number;
  createdAt: number;
}

export interface HistoryMeta {
  entries: HistoryEntry[];
  trash: HistoryEntry[];
}

export interface HitRange {
  start: number;
  end: number;
}

/** A search hit as the host answers it. */
export interface LineHit {
  line_num: number;
  line_text: string;
  ranges: HitRange[];
}

export interface FileHits {
  file: string;
  hits: LineHit[];
}

export interface McpBridgeConfig {
  enabled: boolean;
  port: number;
}

export interface BridgeStatus {
  running: boolean;
  port?: number | null;
  [key: string]: unknown;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

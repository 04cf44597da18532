// Image sources as written in a document: web addresses, or paths relative to the vault root.
import { resolvePath } from "../../app/paths";
import { markdownTokenizer } from "../parse";

export const isWebImage = (src: string) => /^https?:\/\//i.test(src);

/** Sources read from Markdown are percent-encoded; a file path needs its characters back. */
export const decodedSource = (src: string) => markdownTokenizer.normalizeLinkText(src);

/** The file a local source names. */
export function imageFilePath(vaultRoot: string, src: string): string {
  return resolvePath(vaultRoot, decodedSource(src));
}

/** The text after the last dot of the source's file name, without any query; png when there is none. */
export function imageExtension(src: string): string {
  const name = src.replace(/[?#].*$/, "").split(/[\\/]/).pop() ?? "";
  const dot = name.lastIndexOf(".");
  return dot >= 0 && dot < name.length - 1 ? name.slice(dot + 1) : "png";
}

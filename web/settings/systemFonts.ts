// The machine's font families, read from the host once per page life.
import { platform } from "../app/platform";
import { reportFailure } from "../app/failures";

let families: Promise<string[]> | null = null;

/** A failed read gives an empty list (and says why); it is not asked again. */
export function systemFonts(): Promise<string[]> {
  families ??= platform.shell.listSystemFonts().then(
    (names) => (Array.isArray(names) ? names.filter((n): n is string => typeof n === "string") : []),
    (err) => {
      reportFailure("读取系统字体", err);
      return [];
    },
  );
  return families;
}

/** Case-insensitive substring filter. */
export function filterFonts(names: string[], query: string): string[] {
  const needle = query.trim().toLocaleLowerCase();
  return needle ? names.filter((n) => n.toLocaleLowerCase().includes(needle)) : names;
}


// The machine's font families, read from the host once per page life.
import { platform } from "../app/platform";
import { useToastStore } from "../app/stores/toastStore";

let families: Promise<string[]> | null = null;

/** A failed read gives an empty list (and says why); it is not asked again. */
export function systemFonts(): Promise<string[]> {
  families ??= platform.shell.listSystemFonts().then(
    (names) => (Array.isArray(names) ? names.filter((n): n is string => typeof n === "string") : []),
    (err) => {
      console.error("list_system_fonts failed", err);
      useToastStore.getState().show(`读取系统字体失败：${String(err)}`, "err");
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


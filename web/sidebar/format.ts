// Small display rules shared by the welcome page, the switcher and the article list.

/** Seconds since the epoch as year/month/day without leading zeros; 0 means never opened. */
export function formatDate(seconds: number): string {
  if (!seconds) return "尚未打开";
  const d = new Date(seconds * 1000);
  return `${d.getFullYear()}/${d.getMonth() + 1}/${d.getDate()}`;
}

/** The avatar glyph of a vault: its first character, a Latin letter in upper case, "·" when unnamed. */
export function avatarGlyph(name: string): string {
  const first = Array.from(name.trim())[0];
  if (!first) return "·";
  return /\p{Script=Latin}/u.test(first) ? first.toUpperCase() : first;
}

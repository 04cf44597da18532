// How old a snapshot is, in the words of the history pane.

const SECOND = 1;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/** Two-digit hour and minute in the zh-CN manner, e.g. 09:05 or 14:05. */
export function clockTime(at: Date): string {
  return at.toLocaleTimeString("zh-CN", { hour: "2-digit", minute: "2-digit" });
}

function sameDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/** `seconds` (since the epoch) against `now`: 刚刚, minutes, hours, then the clock time or the date. */
export function relativeTime(seconds: number, now: Date = new Date()): string {
  const then = new Date(seconds * 1000);
  const age = Math.floor(now.getTime() / 1000 - seconds);
  if (age < MINUTE) return "刚刚";
  if (age < HOUR) return `${Math.floor(age / MINUTE)} 分钟前`;
  if (age < DAY) return `${Math.floor(age / HOUR)} 小时前`;
  if (sameDay(then, now)) return clockTime(then);
  const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1);
  if (sameDay(then, yesterday)) return `昨天 ${clockTime(then)}`;
  return then.toLocaleDateString("zh-CN", { month: "short", day: "numeric" });
}

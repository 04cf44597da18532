// Fonts of exported images: the stacks of the card font choices, and making sure the faces served
// with the program are declared before the page's font-face rules are copied into a frame.
import { attachFaceStylesheet, customFontStack, FONT_PRESETS } from "../../settings/fonts";
import type { CardFont } from "../settings/exportSettingsStore";

/** The stack of a card's font choice; a custom font wins. `zhuque` is drawn with the kai face. */
export function cardFontStack(font: CardFont, customFont: string): string {
  const custom = customFont.trim();
  if (custom) return customFontStack(custom);
  return FONT_PRESETS[font === "zhuque" ? "kai" : font]?.stack ?? FONT_PRESETS.default.stack;
}

function families(stack: string): string[] {
  return stack.split(",").map((f) => f.trim().replace(/^(['"])(.*)\1$/, "$2"));
}

/** Declares every served face named in the stacks (the others are the system's). */
export async function declareFaces(stacks: string[]): Promise<void> {
  await Promise.all(stacks.flatMap(families).map((family) => attachFaceStylesheet(family)));
}

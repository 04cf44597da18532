/** Every font-face rule of the page's readable style sheets, one per line. */
export function collectFontFaces(): string {
  const rules: string[] = [];
  for (const sheet of Array.from(document.styleSheets)) {
    let list: CSSRuleList;
    try {
      list = sheet.cssRules;
    } catch {
      continue; // a sheet from elsewhere does not let its rules be read
    }
    for (const rule of Array.from(list)) {
      if (rule.cssText.startsWith("@font-face")) rules.push(rule.cssText);
    }
  }
  return rules.join("\n");
}

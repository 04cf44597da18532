import { createRequire } from "node:module";
import { describe, expect, test } from "vitest";
import MarkdownIt from "markdown-it";
import { tex } from "@mdit/plugin-tex";
import { parseMarkdown, serializeMarkdown } from "../../editor";
import { rewritten } from "./helpers";

// The CommonMark 0.31.2 examples (npm package commonmark-spec). Each is saved
// unchanged while it is not edited. Written anew, as if every block had been edited, each renders
// as it did (tight and loose lists aside) and a second rewrite changes nothing, except for the few
// listed below with the reason.

interface Example {
  markdown: string;
  number: number;
  section: string;
}

const { tests } = createRequire(import.meta.url)("commonmark-spec") as { tests: Example[] };
const examples = tests.map((example) => ({ ...example, markdown: example.markdown.replace(/→/g, "\t") }));

/** Examples whose rewritten form renders otherwise, and why. */
const SAME_MARK_NESTED = "emphasis (or strong emphasis) inside the same: a mark cannot hold itself in the document, the text keeps it once";
const CANNOT_HOLD: Record<number, string> = {
  ...Object.fromEntries([369, 373, 389, 407, 408, 409, 417, 418, 419, 425, 426, 427, 432, 461, 463, 464, 465, 466, 468].map((n) => [n, SAME_MARK_NESTED])),
  520: "the alt text holds brackets, written escaped; markdown-it's HTML renderer leaves escaped characters out of alt text (the editor reads them)",
};

// The reference rendering: markdown-it with the formula syntax the page reads.
const renderer = new MarkdownIt("default", { html: true });
renderer.use(tex, { render: (content: string, display: boolean) => `<${display ? "M" : "m"}>${content.trim()}</${display ? "M" : "m"}>` });

const VOID = new Set(["br", "hr", "img", "input"]);

/** Rendered HTML without what tightness changes: paragraphs directly inside list items, and blank space between tags. */
function rendered(markdown: string): string {
  // The tags the editor reads as marks render as the marks' own.
  const html = renderer
    .render(markdown)
    .replace(/<br \/>/g, "<br>")
    .replace(/<(\/?)(?:b)>/g, "<$1strong>")
    .replace(/<(\/?)(?:i)>/g, "<$1em>")
    .replace(/<(\/?)(?:del|strike)>/g, "<$1s>");
  const out: string[] = [];
  const open: { tag: string; dropped: boolean }[] = [];
  for (const [piece, closing, tag] of html.matchAll(/<(\/?)([a-zA-Z][a-zA-Z0-9]*)\b[^>]*>|[^<]+|</g)) {
    if (!tag) {
      out.push(piece);
      continue;
    }
    const name = tag.toLowerCase();
    if (closing) {
      const top = open.pop();
      if (!top?.dropped) out.push(piece);
      continue;
    }
    const dropped = name === "p" && open[open.length - 1]?.tag === "li";
    if (!VOID.has(name) && !piece.endsWith("/>")) open.push({ tag: name, dropped });
    if (!dropped) out.push(piece);
  }
  return out.join("").replace(/\s*(<[^>]+>)\s*/g, "$1").replace(/\s+/g, " ").trim();
}

describe("CommonMark examples", () => {
  test.each(examples)("example $number ($section) is saved unchanged", ({ markdown }) => {
    expect(serializeMarkdown(parseMarkdown(markdown))).toBe(markdown);
  });

  test.each(examples.filter((example) => !(example.number in CANNOT_HOLD)))(
    "example $number ($section) written anew renders the same",
    ({ markdown }) => {
      const written = serializeMarkdown(rewritten(parseMarkdown(markdown)));
      expect(rendered(written)).toBe(rendered(markdown));
      expect(serializeMarkdown(rewritten(parseMarkdown(written)))).toBe(written);
    },
  );
});

import { expect, test } from "vitest";
import { Mark, type Node } from "prosemirror-model";
import { documentSchema, parseMarkdown, serializeMarkdown } from "../../editor";
import { seeded } from "./helpers";

// Seeded random documents full of characters that Markdown gives a meaning to: whatever the
// editor can hold must be written so that reading it back keeps the text, and what is read back
// must be stable from then on.

const { nodes, marks } = documentSchema;

const PIECES = [
  "中文", "写作", "：", "，", "“引”", "（注）", "a", "word", "don't", "*", "**", "_", "__", "`", "``", "$", "$5", "[", "]",
  "[^1]", "\\", "<", "<b>", ">", "&", "&amp;", "#", "# ", "-", "- ", "+ ", "1. ", "2) ", "|", "~", "~~", "!", "![", "(", ")",
  " ", "  ", "　", "http://x.cn", "=", "---", "{", "}", "^", "%", "'", '"',
];

type Gen = ReturnType<typeof seeded>;

function markSet(g: Gen): Mark[] {
  const chosen: Mark[] = [];
  if (g.next() < 0.2) chosen.push(marks.strong.create());
  if (g.next() < 0.2) chosen.push(marks.em.create());
  if (g.next() < 0.1) chosen.push(marks.strikethrough.create());
  if (g.next() < 0.1) chosen.push(marks.underline.create());
  if (g.next() < 0.08) chosen.push(marks.textColor.create({ color: g.pick(["#C94040", "#3A70B8"]) }));
  if (g.next() < 0.08) chosen.push(marks.link.create({ href: g.pick(["https://a.cn/p", "#top", "/x(1)"]), title: g.pick([null, "标题"]) }));
  if (chosen.length === 0 && g.next() < 0.08) chosen.push(marks.code.create());
  return Mark.setFrom(chosen) as Mark[];
}

function inline(g: Gen, allowBreak: boolean): Node[] {
  const out: Node[] = [];
  const count = 1 + g.int(8);
  for (let i = 0; i < count; i++) {
    const roll = g.next();
    if (roll < 0.75) {
      let text = "";
      for (let j = 1 + g.int(4); j > 0; j--) text += g.pick(PIECES);
      out.push(documentSchema.text(text, markSet(g)));
    } else if (roll < 0.82) out.push(nodes.math_inline.create({ tex: g.pick(["x^2", "a+b", "\\frac{1}{2}", "", " y "]) }));
    else if (roll < 0.86) out.push(nodes.footnote_ref.create({ id: String(1 + g.int(3)) }));
    else if (roll < 0.9)
      out.push(nodes.image.create({ src: g.pick(["a.png", "图/猫.png", "a (1).png"]), title: g.pick(["", "t"]), width: g.pick(["auto", "50%"]), alt: g.pick(["", "图"]) }));
    else if (roll < 0.95 && allowBreak) out.push(nodes.hard_break.create());
    else out.push(nodes.raw_inline.create({ text: g.pick(["<sup>", "</sup>", "<kbd>"]) }));
  }
  return out;
}

function paragraph(g: Gen) {
  return nodes.paragraph.create(null, inline(g, true));
}

function block(g: Gen, depth: number): Node {
  const roll = g.next();
  if (roll < 0.4 || depth > 2) return paragraph(g);
  if (roll < 0.47) return nodes.heading.create({ level: 1 + g.int(6) }, inline(g, true));
  if (roll < 0.53) return nodes.blockquote.create(null, [block(g, depth + 1), ...(g.next() < 0.5 ? [block(g, depth + 1)] : [])]);
  if (roll < 0.62) {
    const type = g.pick([nodes.bullet_list, nodes.ordered_list, nodes.task_list]);
    const item = type === nodes.task_list ? nodes.task_item : nodes.list_item;
    // A task list reads back as one only when every item below it has a check box, so what
    // nests in a task item here is a paragraph.
    const nested = () => (type === nodes.task_list ? paragraph(g) : block(g, depth + 1));
    const items = Array.from({ length: 1 + g.int(3) }, () =>
      item.create(type === nodes.task_list ? { checked: g.next() < 0.5 } : null, [paragraph(g), ...(g.next() < 0.3 ? [nested()] : [])]),
    );
    return type.create(type === nodes.ordered_list ? { order: 1 + g.int(12) } : null, items);
  }
  if (roll < 0.7) {
    const code = g.pick(["let a = 1;", "```\ninner\n```", "$$\nx\n$$", "  indented\n\ttab", ""]);
    return nodes.code_block.create({ language: g.pick(["", "js", "c++"]) }, code ? documentSchema.text(code) : null);
  }
  if (roll < 0.76) return nodes.math_block.create({ tex: g.pick(["E=mc^2", "\\int_0^1 x\\,dx", "a\n\nb", ""]) });
  if (roll < 0.84) {
    const width = 1 + g.int(3);
    const rows = Array.from({ length: 1 + g.int(3) }, (_, r) =>
      nodes.table_row.create(
        null,
        Array.from({ length: width }, () =>
          (r === 0 ? nodes.table_header : nodes.table_cell).create({ alignment: g.pick([null, "center", "right"]) }, [
            nodes.paragraph.create(null, inline(g, true)),
          ]),
        ),
      ),
    );
    return nodes.table.create(null, rows);
  }
  if (roll < 0.88) return nodes.horizontal_rule.create();
  if (roll < 0.92) return nodes.raw_block.create({ text: g.pick(["<div>\n块\n</div>", "<!-- 注 -->", "[ref]: /url"]) });
  return nodes.footnote_def.create({ id: String(1 + g.int(3)) }, g.next() < 0.8 ? documentSchema.text(inline(g, false).map((n) => n.textContent).join("") || "注") : null);
}

// Delimiter characters are left out: in runs of punctuation on both sides a mark may come back
// as its literal delimiters, which changes formatting but loses no text.
const visibleText = (doc: Node) => doc.textContent.replace(/[\s*~_]+/g, "");

test("generated documents read back with their text and stay stable", () => {
  for (let seed = 1; seed <= 500; seed++) {
    const g = seeded(seed);
    const doc = nodes.doc.create(null, Array.from({ length: 1 + g.int(6) }, () => block(g, 0)));
    doc.check();
    const written = serializeMarkdown(doc);
    const read = parseMarkdown(written);
    const context = `seed ${seed}:\n${written}`;
    expect(visibleText(read), context).toBe(visibleText(doc));
    // What was read is stable: written again and read again it is the same document, and the
    // text a save produces from then on does not change.
    const again = serializeMarkdown(read);
    const reread = parseMarkdown(again);
    expect(reread.toJSON(), context).toEqual(read.toJSON());
    expect(serializeMarkdown(reread), context).toBe(again);
  }
}, 120_000);

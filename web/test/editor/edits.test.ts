import { createRequire } from "node:module";
import { describe, expect, test } from "vitest";
import { undo } from "prosemirror-history";
import type { Node } from "prosemirror-model";
import type { EditorState, Transaction } from "prosemirror-state";
import { createEditorState, parseMarkdown, serializeMarkdown } from "../../editor";
import { sourceOf } from "../../editor/markdown/blockSource";
import { stillLeads } from "../../editor/markdown/references";
import { generateDocument } from "../../../bench/markdown-corpus.mjs";
import { corpus } from "./corpus";
import { normalised, seeded } from "./helpers";

// Random edits, as a writer makes them, on real documents: characters typed or deleted in random
// blocks, blocks split, removed or undone. After each save every block the edits did not reach is
// the text the file had, byte for byte (and so is what stood between two such blocks), and reading
// the save back gives the edited document.

type Gen = ReturnType<typeof seeded>;

const TYPED = ["字", "a", " ", "*", "_", "`", "$", "#", "-", "1.", "[", "]", "<", ">", "|", "\\", "!", "~", "&", "。", "**", "  "];

/** Positions inside text blocks where text may go (not inside an atom). */
function textPositions(doc: Node): { pos: number; end: number }[] {
  const found: { pos: number; end: number }[] = [];
  doc.descendants((node, pos) => {
    if (node.isTextblock) {
      found.push({ pos: pos + 1, end: pos + 1 + node.content.size });
      return false;
    }
    return !node.isAtom;
  });
  return found;
}

function randomEdit(g: Gen, state: EditorState): Transaction | null {
  const blocks = textPositions(state.doc);
  if (!blocks.length) return null;
  const { pos, end } = g.pick(blocks);
  const at = pos + g.int(end - pos + 1);
  const roll = g.next();
  if (roll < 0.55) return state.tr.insertText(g.pick(TYPED), at);
  if (roll < 0.8) {
    // Deleting never empties a block: an empty paragraph is not written, so it would not read back.
    const length = Math.min(1 + g.int(3), end - pos - 1);
    if (length <= 0) return null;
    const from = pos + g.int(end - pos - length + 1);
    return state.tr.delete(from, from + length);
  }
  if (roll < 0.9) {
    const $at = state.doc.resolve(at);
    if ($at.parent.type.name !== "paragraph" || $at.depth !== 1 || at === pos || at === end) return null;
    return state.tr.split(at);
  }
  if (state.doc.childCount < 2) return null;
  const index = g.int(state.doc.childCount);
  let from = 0;
  for (let i = 0; i < index; i++) from += state.doc.child(i).nodeSize;
  return state.tr.delete(from, from + state.doc.child(index).nodeSize);
}

const LISTS = new Set(["bullet_list", "task_list", "ordered_list"]);
const family = (node: Node) => (node.type.name === "ordered_list" ? "ordered" : "bullet");

/**
 * Whether an unedited block must still be written anew to read back as itself next to its new
 * neighbours: a list right after a list of its family (the two would merge), an indented block
 * right after a list (it would join the list's last item), a code fence or formula left open at
 * the end of the file that now has blocks after it, a block whose links go through a reference
 * definition that was deleted.
 */
function mustRewrite(doc: Node, i: number): boolean {
  const node = doc.child(i);
  const source = sourceOf(doc, node)!;
  if (source.open && i + 1 < doc.childCount) return true;
  if (source.references?.some((link) => !stillLeads(doc, link))) return true;
  if (i === 0) return false;
  const prev = doc.child(i - 1);
  if (!LISTS.has(prev.type.name) || sourceOf(doc, prev)?.next === source) return false;
  return /^[ \t]/.test(source.text) || (LISTS.has(node.type.name) && family(prev) === family(node));
}

/** Checks a save of `state`: blocks still as read keep their text and seams, and the save reads back. */
function checkSave(state: EditorState, read: Set<Node>, context: string): void {
  const saved = serializeMarkdown(state.doc);
  const reread = parseMarkdown(saved);
  const where = `${context}\n---- saved ----\n${saved}`;
  expect(normalised(reread), where).toEqual(normalised(state.doc));
  const doc = state.doc;
  for (let i = 0; i < doc.childCount; i++) {
    const node = doc.child(i);
    if (!read.has(node) || mustRewrite(doc, i)) continue;
    const source = sourceOf(doc, node)!;
    if (source.nodes.length !== 1) continue;
    expect(sourceOf(reread, reread.child(i))?.text, where).toBe(source.text);
    const next = i + 1 < doc.childCount ? doc.child(i + 1) : null;
    if (next && read.has(next) && !mustRewrite(doc, i + 1) && source.next === sourceOf(doc, next)) expect(sourceOf(reread, reread.child(i))?.after, where).toBe(source.after);
  }
}

function editAndSave(name: string, text: string, seed: number, edits: number): void {
  const g = seeded(seed);
  let state = createEditorState(parseMarkdown(text));
  const read = new Set<Node>();
  state.doc.forEach((node) => read.add(node));
  const steps: string[] = [];
  for (let n = 0; n < edits; n++) {
    if (g.next() < 0.1) {
      undo(state, (tr) => {
        state = state.apply(tr);
      });
      steps.push("undo");
    } else {
      const tr = randomEdit(g, state);
      if (!tr) continue;
      steps.push(JSON.stringify(tr.steps.map((step) => step.toJSON())));
      state = state.apply(tr);
    }
    checkSave(state, read, `${name}, seed ${seed}, edits:\n${steps.join("\n")}\n---- source ----\n${text}`);
  }
}

const { tests: examples } = createRequire(import.meta.url)("commonmark-spec") as { tests: { markdown: string; number: number }[] };

describe("random edits on real documents", () => {
  test.each(Object.entries(corpus))("%s", (name, text) => {
    for (let seed = 1; seed <= 30; seed++) editAndSave(name, text, seed, 12);
  }, 180_000);

  test("a generated long document", () => {
    const text = generateDocument(16 * 1024);
    for (let seed = 1; seed <= 3; seed++) editAndSave("generated", text, seed, 15);
  }, 180_000);

  test("the CommonMark examples", () => {
    for (const example of examples) editAndSave(`example ${example.number}`, example.markdown.replace(/→/g, "\t"), example.number, 4);
  }, 180_000);
});

import { test } from "vitest";
import { Step } from "prosemirror-transform";
import { createEditorState, documentSchema, parseMarkdown, serializeMarkdown } from "../../editor";
import { sourceOf } from "../../editor/markdown/blockSource";
import { corpus } from "./corpus";
import { undo } from "prosemirror-history";
test("dbg", () => {
  let state = createEditorState(parseMarkdown(corpus.windows));
  const steps = [
[{"stepType":"replace","from":63,"to":65}],
[{"stepType":"replace","from":178,"to":178,"slice":{"content":[{"type":"text","text":"1."}]}}],
[{"stepType":"replace","from":84,"to":86}],
[{"stepType":"replace","from":0,"to":6}],
[{"stepType":"replace","from":136,"to":138}],
"undo",
[{"stepType":"replace","from":69,"to":69,"slice":{"content":[{"type":"text","text":"$"}]}}],
[{"stepType":"replace","from":143,"to":144}],
[{"stepType":"replace","from":102,"to":103}],
  ];
  for (const s of steps) {
    if (s === "undo") { undo(state, (tr) => { state = state.apply(tr); }); }
    else { const tr = state.tr; for (const j of s as any[]) tr.step(Step.fromJSON(documentSchema, j)); state = state.apply(tr); }
    console.log(JSON.stringify(serializeMarkdown(state.doc).slice(-260)));
  }
  state.doc.forEach((n, _, i) => console.log(i, n.type.name, !!sourceOf(n), JSON.stringify(sourceOf(n)?.text?.slice(0, 20)), JSON.stringify(sourceOf(n)?.before), JSON.stringify(sourceOf(n)?.after), sourceOf(n)?.nodes[0] === n));
});
test("dbg2", () => {
  const d = parseMarkdown("更多内容见[帮助文档]。\r\n\r\n[home]: https://example.com/velmar\r\n[帮助文档]: https://example.com/help \"帮助\"\r\n");
  const p = d.child(0);
  const edited = d.type.create(d.attrs, [p.type.create(null, p.content), d.child(2)]);
  console.log(JSON.stringify(serializeMarkdown(edited)));
  const edited2 = d.type.create(d.attrs, [p.type.create(null, documentSchema.text("x")), d.child(2)]);
  console.log(JSON.stringify(serializeMarkdown(edited2)));
});

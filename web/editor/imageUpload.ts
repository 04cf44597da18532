// Pictures pasted or dropped into the editor: stored in the vault one after the other, each shown
// as a pulsing placeholder until its file is written. A picture that cannot be stored leaves nothing.
import type { Node } from "prosemirror-model";
import { Plugin, PluginKey, type Transaction } from "prosemirror-state";
import { Decoration, DecorationSet, type EditorView } from "prosemirror-view";
import { documentSchema } from "./schema";

const { nodes } = documentSchema;

export interface ImageUploader {
  /** Stores the picture's bytes under its name; resolves to the source the document refers to. */
  save(name: string, bytes: Uint8Array): Promise<string>;
  /** The picture could not be stored. */
  failed(name: string, error: unknown): void;
  /** Files were given, none of them a picture. */
  ignored(): void;
}

interface Upload {
  id: object;
  pos: number;
}
type UploadMeta = { add: Upload[] } | { remove: object };

export const imageUploadKey = new PluginKey<DecorationSet>("imageUpload");

function uploadingWidget(): HTMLElement {
  const el = document.createElement("span");
  el.className = "pm-image-uploading";
  el.contentEditable = "false";
  return el;
}

/** A single web address of a picture, as pasted text. */
export function isImageAddress(text: string): boolean {
  return /^https?:\/\/[^\s/?#]+(?:\/[^\s?#]*)?\.(?:png|jpe?g|gif|webp|svg|avif|bmp)(?:\?[^\s#]*)?$/i.test(text);
}

/** Puts the picture at `pos`; where no picture may stand (in code) it goes in a paragraph after that block. */
function placeImage(tr: Transaction, pos: number, image: Node): Transaction {
  const $pos = tr.doc.resolve(pos);
  if ($pos.parent.canReplaceWith($pos.index(), $pos.index(), image.type)) return tr.insert(pos, image);
  const at = $pos.parent.isTextblock ? $pos.after() : pos;
  return tr.insert(at, nodes.paragraph.create(null, image));
}

// Editors showing a state with this plugin. An upload outlives the view it started in when the
// editor is rebuilt (after a window move, or when its plugins change); it finishes in whichever
// live view now holds its placeholder.
const liveViews = new Set<EditorView>();

function placeholderAt(view: EditorView, id: object): number | null {
  const set = imageUploadKey.getState(view.state);
  const found = set?.find(undefined, undefined, (spec) => spec.id === id)[0];
  return found ? found.from : null;
}

function finishUpload(id: object, src: string | null): void {
  for (const view of liveViews) {
    const at = placeholderAt(view, id);
    if (at === null) continue;
    const tr = view.state.tr.setMeta(imageUploadKey, { remove: id } satisfies UploadMeta);
    view.dispatch(src === null ? tr : placeImage(tr, at, nodes.image.create({ src })));
    return;
  }
  // No placeholder left: its text was deleted, or another document was loaded meanwhile.
}

async function uploadFiles(view: EditorView, files: File[], pos: number, uploader: ImageUploader): Promise<void> {
  const images = files.filter((file) => file.type.startsWith("image/"));
  if (images.length === 0) return uploader.ignored();
  const uploads = images.map(() => ({ id: {}, pos }));
  view.dispatch(view.state.tr.setMeta(imageUploadKey, { add: uploads } satisfies UploadMeta));
  for (const [i, file] of images.entries()) {
    let src: string | null = null;
    try {
      src = await uploader.save(file.name, new Uint8Array(await file.arrayBuffer()));
    } catch (err) {
      uploader.failed(file.name, err);
    }
    finishUpload(uploads[i].id, src);
  }
}

/** Paste steps for pictures: files on the clipboard, else a picture's web address as the only text. */
export function pasteImages(view: EditorView, event: ClipboardEvent): boolean {
  const data = event.clipboardData;
  const plugin = imageUploadKey.get(view.state);
  if (!data || !plugin) return false;
  const { from, ranges } = view.state.selection;
  const files = Array.from(data.files);
  if (files.length > 0) {
    // A cell selection's own start is its head cell; the pictures go to the first cell.
    const start = Math.min(...ranges.map((range) => range.$from.pos));
    void uploadFiles(view, files, start, plugin.spec.uploader as ImageUploader);
    return true;
  }
  const text = data.getData("text/plain").trim();
  const $from = view.state.selection.$from;
  if (!isImageAddress(text) || !$from.parent.canReplaceWith($from.index(), $from.index(), nodes.image)) return false;
  view.dispatch(view.state.tr.insert(from, nodes.image.create({ src: text })).scrollIntoView());
  return true;
}

export function imageUploadPlugin(uploader: ImageUploader): Plugin<DecorationSet> {
  return new Plugin<DecorationSet>({
    key: imageUploadKey,
    uploader,
    state: {
      init: () => DecorationSet.empty,
      apply(tr, set) {
        let next = set.map(tr.mapping, tr.doc);
        const meta = tr.getMeta(imageUploadKey) as UploadMeta | undefined;
        if (meta && "add" in meta) {
          const widgets = meta.add.map(({ id, pos }) => Decoration.widget(pos, uploadingWidget, { id, side: 1 }));
          next = next.add(tr.doc, widgets);
        } else if (meta) {
          next = next.remove(next.find(undefined, undefined, (spec) => spec.id === meta.remove));
        }
        return next;
      },
    },
    view(view) {
      liveViews.add(view);
      return { destroy: () => liveViews.delete(view) };
    },
    props: {
      decorations: (state) => imageUploadKey.getState(state),
      handlePaste: (view, event) => pasteImages(view, event),
      handleDrop(view, event) {
        const files = Array.from(event.dataTransfer?.files ?? []);
        if (files.length === 0) return false;
        const at = view.posAtCoords({ left: event.clientX, top: event.clientY });
        if (at) void uploadFiles(view, files, at.pos, uploader);
        return true;
      },
    },
  });
}

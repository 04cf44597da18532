// Pictures drawn into images come only from the vault (inlined as data URLs by the renderer) or from
// web addresses; any other source (a vault file that could not be read, file:, the page's own
// schemes) is dropped so the frame never loads it.
const ALLOWED = /^(data:image\/|https?:\/\/)/i;

export function keepAllowedPictures(root: ParentNode): void {
  for (const img of Array.from(root.querySelectorAll("img"))) {
    if (!ALLOWED.test(img.getAttribute("src") ?? "")) img.removeAttribute("src");
    img.removeAttribute("srcset");
  }
}

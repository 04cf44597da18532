export function element<K extends keyof HTMLElementTagNameMap>(tag: K, className: string): HTMLElementTagNameMap[K] {
  const el = document.createElement(tag);
  el.className = className;
  return el;
}

/** Runs `handler` for clicks of the main button only (a right-click must never delete a block). */
export function onPrimaryClick(el: HTMLElement, handler: (event: MouseEvent) => void): void {
  el.addEventListener("click", (event) => {
    if (event.button === 0) handler(event);
  });
}

import type { KeyboardEvent, RefObject } from "react";

/** A link's address field: Enter confirms; Escape, when handled here, stays out of the page's own handlers. */
export function AddressField({
  input,
  value,
  onChange,
  onConfirm,
  onEscape,
}: {
  input: RefObject<HTMLInputElement | null>;
  value: string;
  onChange: (value: string) => void;
  onConfirm: () => void;
  onEscape?: () => void;
}) {
  const key = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") {
      e.preventDefault();
      onConfirm();
    } else if (e.key === "Escape" && onEscape) {
      e.preventDefault();
      e.stopPropagation();
      onEscape();
    }
  };
  return <input ref={input} className="pm-input" value={value} placeholder="https://" spellCheck={false} onChange={(e) => onChange(e.target.value)} onKeyDown={key} />;
}

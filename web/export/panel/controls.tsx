// The small form controls of the export panel's settings.
import { ChevronDown } from "lucide-react";
import { useState, type ReactNode } from "react";
import { Tooltip } from "../../app/chrome/Tooltip";
import type { Option, Swatch } from "../settings/options";

export function Group({ title, extra, children }: { title: string; extra?: ReactNode; children?: ReactNode }) {
  const [open, setOpen] = useState(true);
  return (
    <section className={`xp-group${open ? " open" : ""}`}>
      <div className="xp-group-head">
        <button type="button" className="xp-group-title" aria-expanded={open} onClick={() => setOpen(!open)}>
          <ChevronDown size={14} className="xp-chevron" />
          {title}
        </button>
        {extra}
      </div>
      {open && children && <div className="xp-group-body">{children}</div>}
    </section>
  );
}

export function Row({ label, children, note }: { label: string; children: ReactNode; note?: string }) {
  return (
    <div className="xp-row">
      <div className="xp-label">{label}</div>
      <div className="xp-control">
        {children}
        {note && <div className="xp-note">{note}</div>}
      </div>
    </div>
  );
}

export function ReadOnlyRow({ label, value }: { label: string; value: string }) {
  return (
    <Row label={label}>
      <span className="xp-readonly">{value}</span>
    </Row>
  );
}

export function Switch({ checked, onChange, label }: { checked: boolean; onChange: (on: boolean) => void; label: string }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      className={`xp-switch${checked ? " on" : ""}`}
      onClick={() => onChange(!checked)}
    >
      <span className="xp-knob" />
    </button>
  );
}

export function SwitchRow({ label, checked, onChange, note }: { label: string; checked: boolean; onChange: (on: boolean) => void; note?: string }) {
  return (
    <Row label={label} note={note}>
      <Switch label={label} checked={checked} onChange={onChange} />
    </Row>
  );
}

export function TextField({
  value,
  onChange,
  placeholder,
  maxLength,
  multiline,
}: {
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  maxLength?: number;
  multiline?: boolean;
}) {
  return multiline ? (
    <textarea className="xp-input xp-textarea" value={value} placeholder={placeholder} onChange={(e) => onChange(e.target.value)} rows={3} />
  ) : (
    <input
      className="xp-input"
      value={value}
      placeholder={placeholder}
      maxLength={maxLength}
      onChange={(e) => onChange(e.target.value)}
    />
  );
}

export function TextRow(props: { label: string; value: string; onChange: (value: string) => void; placeholder?: string; maxLength?: number; multiline?: boolean }) {
  const { label, ...field } = props;
  return (
    <Row label={label}>
      <TextField {...field} />
    </Row>
  );
}

/** A pill that takes a value from the display settings; disabled with an explanation while there is none. */
export interface BorrowedPill {
  label: string;
  available: boolean;
  active: boolean;
  onPick: () => void;
  tipAvailable: string;
  tipMissing: string;
}

function Borrowed({ pill }: { pill: BorrowedPill }) {
  return (
    <Tooltip text={pill.available ? pill.tipAvailable : pill.tipMissing}>
      <button
        type="button"
        role="radio"
        aria-checked={pill.active}
        disabled={!pill.available}
        className={`xp-pill${pill.active ? " on" : ""}`}
        onClick={pill.onPick}
      >
        {pill.label}
      </button>
    </Tooltip>
  );
}

/**
 * A row of pills, one per option (with its colour swatch when it has one), and optionally a
 * borrowed pill; while the borrowed value is in use no listed option shows as chosen.
 */
export function Choice<T>({
  options,
  value,
  onChange,
  borrowed,
}: {
  options: (Option<T> | Swatch<T>)[];
  value: T;
  onChange: (value: T) => void;
  borrowed?: BorrowedPill;
}) {
  return (
    <div className="xp-pills" role="radiogroup">
      {options.map((option) => {
        const on = !borrowed?.active && option.value === value;
        return (
          <button
            key={String(option.value)}
            type="button"
            role="radio"
            aria-checked={on}
            className={`xp-pill${on ? " on" : ""}`}
            onClick={() => onChange(option.value)}
          >
            {"color" in option && <span className="xp-swatch" style={{ background: option.color }} />}
            {option.label}
          </button>
        );
      })}
      {borrowed && <Borrowed pill={borrowed} />}
    </div>
  );
}

export function ChoiceRow<T>(props: { label: string; note?: string } & Parameters<typeof Choice<T>>[0]) {
  const { label, note, ...choice } = props;
  return (
    <Row label={label} note={note}>
      <Choice {...choice} />
    </Row>
  );
}

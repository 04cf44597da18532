// Small controls shared by the settings dialog and the status-bar popovers.
import type { ReactNode } from "react";

export function Dot({ color, size = 10 }: { color: string; size?: number }) {
  return <span className="swatch-dot" style={{ background: color, width: size, height: size }} />;
}

export function Switch({ checked, onChange, label, disabled }: { checked: boolean; onChange: (v: boolean) => void; label: string; disabled?: boolean }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      disabled={disabled}
      className={`switch${checked ? " on" : ""}`}
      onClick={() => onChange(!checked)}
    >
      <span className="switch-knob" />
    </button>
  );
}

export interface Choice<T> {
  value: T;
  label: string;
}

/** A row of buttons of which the current one is marked. */
export function Choices<T>({ choices, current, onChoose, label }: { choices: Choice<T>[]; current: T | null; onChoose: (v: T) => void; label: string }) {
  return (
    <div className="choices" role="radiogroup" aria-label={label}>
      {choices.map((c) => (
        <button
          key={String(c.value)}
          type="button"
          role="radio"
          aria-checked={c.value === current}
          className={`choice${c.value === current ? " active" : ""}`}
          onClick={() => onChoose(c.value)}
        >
          {c.label}
        </button>
      ))}
    </div>
  );
}

export function SettingRow({ title, hint, children }: { title: string; hint?: ReactNode; children: ReactNode }) {
  return (
    <div className="setting-row">
      <div className="setting-text">
        <div className="setting-title">{title}</div>
        {hint && <div className="setting-hint">{hint}</div>}
      </div>
      <div className="setting-control">{children}</div>
    </div>
  );
}

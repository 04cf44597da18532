// "第三方许可证": the licence list produced at build time, fetched from the page's own origin.
import { useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";

export interface LicenseEntry {
  name: string;
  version: string;
  license: string;
  text?: string;
}

export interface LicenseFile {
  generatedAt: string;
  npm: LicenseEntry[];
  host?: LicenseEntry[];
  fonts?: LicenseEntry[];
}

const GROUPS: { key: "npm" | "host" | "fonts"; label: string }[] = [
  { key: "npm", label: "JavaScript / npm" },
  { key: "host", label: "系统库" },
  { key: "fonts", label: "字体" },
];

function isLicenseFile(value: unknown): value is LicenseFile {
  const v = value as LicenseFile | null;
  return !!v && typeof v === "object" && typeof v.generatedAt === "string" && Array.isArray(v.npm);
}

function Entry({ entry }: { entry: LicenseEntry }) {
  const [open, setOpen] = useState(false);
  return (
    <li className={`license-entry${open ? " open" : ""}`}>
      <button type="button" className="license-head" disabled={!entry.text} aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        <span className="license-name">{entry.name}</span>
        <span className="license-version">{entry.version}</span>
        <span className="license-id">{entry.license}</span>
      </button>
      {open && entry.text && <pre className="license-text">{entry.text}</pre>}
    </li>
  );
}

export function LicenseDialog({ onClose }: { onClose: () => void }) {
  const [file, setFile] = useState<LicenseFile | null | "failed">(null);
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    let live = true;
    fetch("/third-party-licenses.json")
      .then((res) => (res.ok ? res.json() : Promise.reject(new Error(`HTTP ${res.status}`))))
      .then((json: unknown) => {
        if (!isLicenseFile(json)) throw new Error("unexpected licence file");
        if (live) setFile(json);
      })
      .catch((err) => {
        console.error("licence list failed", err);
        if (live) setFile("failed");
      });
    // Escape closes this dialog only, not the settings dialog under it.
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.stopImmediatePropagation();
      close.current();
    };
    window.addEventListener("keydown", onKey, true);
    return () => {
      live = false;
      window.removeEventListener("keydown", onKey, true);
    };
  }, []);
  return createPortal(
    <div
      className="dialog-overlay license-overlay"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
      onContextMenu={(e) => e.preventDefault()}
    >
      <div className="dialog-card license-dialog" role="dialog" aria-modal="true" aria-label="第三方许可证">
        <div className="dialog-title">第三方许可证</div>
        <div className="license-body">
          {file === null && <div className="license-note">加载中…</div>}
          {file === "failed" && <div className="license-note">许可证清单加载失败。</div>}
          {file &&
            file !== "failed" &&
            GROUPS.filter((g) => file[g.key]?.length).map((g) => (
              <section key={g.key} className="license-group">
                <h4>
                  {g.label} <span className="license-count">{file[g.key]!.length}</span>
                </h4>
                <ul>
                  {file[g.key]!.map((entry, i) => (
                    <Entry key={`${entry.name}@${entry.version}#${i}`} entry={entry} />
                  ))}
                </ul>
              </section>
            ))}
        </div>
        <div className="dialog-actions license-footer">
          {file && file !== "failed" && <span className="license-generated">清单生成于 {file.generatedAt}</span>}
          <button type="button" className="btn" onClick={onClose}>
            关闭
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}

// "快照回收站" under the history pane: the listed document's deleted snapshots, to restore or purge.
import { Camera, ChevronDown, ChevronUp, Trash2 } from "lucide-react";
import { useState } from "react";
import { useHistoryStore } from "../app/stores/historyStore";
import { reportFailure } from "../app/failures";
import type { HistoryEntry } from "../app/types";
import { entryMeta } from "./entries";

function TrashRow({ entry, now }: { entry: HistoryEntry; now: Date }) {
  const store = useHistoryStore.getState();
  return (
    <div className="hp-row hp-trash-row" data-id={entry.id}>
      <span className="hp-marker">{!entry.isAuto && <Camera size={13} />}</span>
      <div className="hp-text">
        <div className="hp-title">{entry.label || entry.id}</div>
        <div className="hp-meta">{entryMeta(entry, now)}</div>
      </div>
      <button
        type="button"
        className="hp-trash-btn"
        onClick={() => void store.restoreFromTrash(entry.id).catch((err) => reportFailure("恢复快照", err))}
      >
        恢复
      </button>
      <button
        type="button"
        className="hp-trash-btn danger"
        onClick={() => void store.purgeFromTrash(entry.id).catch((err) => reportFailure("彻底删除快照", err))}
      >
        删除
      </button>
    </div>
  );
}

export function SnapshotTrash({ now }: { now: Date }) {
  const trash = useHistoryStore((s) => s.trash);
  const [open, setOpen] = useState(false);
  return (
    <div className={`sb-switcher hp-trash${open ? " open" : ""}`}>
      {open && (
        <div className="hp-trash-list" role="list" aria-label="快照回收站">
          {trash.length === 0 ? (
            <div className="hp-empty">暂无已删除快照</div>
          ) : (
            trash.map((entry) => <TrashRow key={entry.id} entry={entry} now={now} />)
          )}
        </div>
      )}
      <button type="button" className="sb-switcher-btn hp-trash-toggle" aria-expanded={open} onClick={() => setOpen(!open)}>
        <Trash2 size={14} />
        <span className="hp-trash-label">快照回收站</span>
        {trash.length > 0 && <span className="hp-trash-count">{trash.length}</span>}
        {open ? <ChevronDown size={14} /> : <ChevronUp size={14} />}
      </button>
    </div>
  );
}

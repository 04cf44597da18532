// The sidebar's history tab: the snapshot box, the snapshots and automatic records of the listed
// document, their menu, the restore question and the snapshot trash.
import { Camera, FolderOpen, MoreHorizontal, PanelRight, Plus, RotateCcw, Trash2 } from "lucide-react";
import { useCallback, useEffect, useRef, useState, type MouseEvent } from "react";
import { ConfirmDialog } from "../app/chrome/ConfirmDialog";
import { ContextMenu, type MenuEntry } from "../app/chrome/ContextMenu";
import { Tooltip } from "../app/chrome/Tooltip";
import { reportFailure } from "../app/failures";
import { platform } from "../app/platform";
import { historyContext, useHistoryStore } from "../app/stores/historyStore";
import { usePanelStore } from "../app/stores/panelStore";
import type { HistoryEntry } from "../app/types";
import { menuPoint, type MenuAt } from "../sidebar/menus";
import { entryMeta, entryTitle } from "./entries";
import { clockTime } from "./relativeTime";
import { SnapshotTrash } from "./SnapshotTrash";
import { useHistoryLists, useNow } from "./useHistoryDocument";

const AGE_REFRESH_MS = 30_000;

async function openSnapshotFolder(): Promise<void> {
  const context = historyContext();
  if (!context) return;
  try {
    await platform.history.openSnapshotDir(context.vaultRoot, context.filePath);
  } catch (err) {
    reportFailure("打开快照文件夹", err);
  }
}

async function deleteToTrash(id: string): Promise<void> {
  await useHistoryStore
    .getState()
    .deleteSnapshot(id)
    .catch((err) => reportFailure("删除快照", err));
}

/** "新建快照" and its name field: Enter saves (an empty name becomes the time), Escape closes. */
function SnapshotBox({ enabled }: { enabled: boolean }) {
  const [naming, setNaming] = useState(false);
  const [name, setName] = useState("");
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (naming) field.current?.focus();
  }, [naming]);
  useEffect(() => {
    if (!enabled) setNaming(false);
  }, [enabled]);
  const close = () => {
    setNaming(false);
    setName("");
  };
  return (
    <div className="hp-new">
      <button type="button" className="hp-new-btn" disabled={!enabled} onClick={() => (naming ? close() : setNaming(true))}>
        <Plus size={14} /> 新建快照
      </button>
      {naming && (
        <input
          ref={field}
          className="hp-name"
          placeholder="快照名称…"
          value={name}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => {
            if (e.nativeEvent.isComposing) return;
            if (e.key === "Enter") {
              e.preventDefault();
              const label = name.trim() || `快照 ${clockTime(new Date())}`;
              close();
              void useHistoryStore.getState().saveManual(label);
            } else if (e.key === "Escape") {
              e.preventDefault();
              close();
            }
          }}
        />
      )}
    </div>
  );
}

function EntryRow({ entry, now, onMenu }: { entry: HistoryEntry; now: Date; onMenu(e: MouseEvent, entry: HistoryEntry): void }) {
  return (
    <div
      className={`hp-row${entry.isAuto ? " is-auto" : ""}`}
      data-id={entry.id}
      onContextMenu={(e) => {
        e.preventDefault();
        onMenu(e, entry);
      }}
    >
      <span className="hp-marker">{!entry.isAuto && <Camera size={13} />}</span>
      <div className="hp-text">
        <div className="hp-title">{entryTitle(entry, now)}</div>
        <div className="hp-meta">{entryMeta(entry, now)}</div>
      </div>
      <Tooltip text="更多操作">
        <button type="button" className="sb-icon-btn hp-more" aria-label="更多操作" onClick={(e) => onMenu(e, entry)}>
          <MoreHorizontal size={14} />
        </button>
      </Tooltip>
    </div>
  );
}

function Section({ title, empty, entries, now, onMenu }: {
  title: string;
  empty: string;
  entries: HistoryEntry[];
  now: Date;
  onMenu(e: MouseEvent, entry: HistoryEntry): void;
}) {
  return (
    <section className="hp-section">
      <div className="hp-section-title">{title}</div>
      {entries.length === 0 ? (
        <div className="hp-empty">{empty}</div>
      ) : (
        entries.map((entry) => <EntryRow key={entry.id} entry={entry} now={now} onMenu={onMenu} />)
      )}
    </section>
  );
}

export function HistoryPane() {
  const hasDocument = useHistoryLists();
  const entries = useHistoryStore((s) => s.entries);
  const isLoading = useHistoryStore((s) => s.isLoading);
  // Snapshots are taken of the focused panel: none of an empty slot or a read-only preview.
  const focusedEditable = usePanelStore((s) => {
    const record = s.panels[s.focusedPanel];
    return record !== null && !record.readonly;
  });
  const now = useNow(AGE_REFRESH_MS);
  const [menu, setMenu] = useState<MenuAt | null>(null);
  const [restoring, setRestoring] = useState<string | null>(null);
  const closeMenu = useCallback(() => setMenu(null), []);

  const manual = entries.filter((e) => !e.isAuto);
  const auto = entries.filter((e) => e.isAuto);

  const openMenu = (e: MouseEvent, entry: HistoryEntry) => {
    const items: MenuEntry[] = [
      {
        label: "在新分页中打开",
        icon: <PanelRight size={14} />,
        action: () => void useHistoryStore.getState().openSnapshotInPanel(entry.id, entry.label),
      },
      { label: "恢复此版本", icon: <RotateCcw size={14} />, action: () => setRestoring(entry.id) },
    ];
    if (!entry.isAuto) {
      items.push(
        { label: "在文件管理器中显示", icon: <FolderOpen size={14} />, action: () => void openSnapshotFolder() },
        "divider",
        { label: "删除", icon: <Trash2 size={14} />, danger: true, action: () => void deleteToTrash(entry.id) },
      );
    }
    setMenu({ ...menuPoint(e), items });
  };

  return (
    <div className="history-pane">
      <div className="pane-heading">历史记录</div>
      <SnapshotBox enabled={hasDocument && focusedEditable} />
      <div className="hp-lists">
        <Section
          title="快照"
          empty={isLoading ? "加载中…" : "暂无快照"}
          entries={manual}
          now={now}
          onMenu={openMenu}
        />
        <Section title="自动记录" empty="暂无自动记录" entries={auto} now={now} onMenu={openMenu} />
      </div>
      <SnapshotTrash now={now} />
      {menu && <ContextMenu x={menu.x} y={menu.y} items={menu.items} onClose={closeMenu} />}
      {restoring !== null && (
        <ConfirmDialog
          title="恢复此版本？"
          cancelLabel="取消"
          confirmLabel="确认恢复"
          onCancel={() => setRestoring(null)}
          onConfirm={() => {
            const id = restoring;
            setRestoring(null);
            void useHistoryStore.getState().restoreSnapshot(id);
          }}
        >
          当前内容将被替换。恢复前会自动保存一个快照作为退路。
        </ConfirmDialog>
      )}
    </div>
  );
}

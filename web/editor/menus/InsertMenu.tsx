import {
  BetweenHorizontalEnd,
  BetweenHorizontalStart,
  BetweenVerticalEnd,
  BetweenVerticalStart,
  ChevronRight,
  ClipboardPaste,
  Columns3,
  Footprints,
  Image,
  Link,
  List,
  ListOrdered,
  ListTodo,
  ListTree,
  Minus,
  Quote,
  Rows3,
  Sigma,
  SquareCode,
  SquareSigma,
  Table,
  TableCellsMerge,
  TableCellsSplit,
  Trash2,
  type LucideIcon,
} from "lucide-react";
import type { Command } from "prosemirror-state";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { useDismiss } from "../../app/chrome/overlay";
import {
  TABLE_MAX,
  clampTableSize,
  inTable,
  insertDisplayMath,
  insertFootnote,
  insertHorizontalRule,
  insertInlineMath,
  insertTable,
  insertTableOfContents,
  pasteAsPlainText,
  tableCommands,
  toggleBlockquote,
  toggleCodeBlock,
  toggleList,
} from "../commands";
import { reason, runCommand, showError } from "../overlays/actions";
import type { EditorUi } from "../overlays/editorUi";
import { usePlacement } from "../overlays/floating";
import { boxOf, placeAtPointer, placeBeside } from "./placement";
import "./menus.css";

/** The menu's left edge stays this far from the card's right edge: room for the box beside it. */
export const INSERT_MENU_RIGHT_ROOM = 208;
/** The table sub-menu closes this long after the pointer leaves both it and its item. */
export const TABLE_SUBMENU_LINGER_MS = 120;

function Item({ icon: Icon, label, onClick, onHover, trailing, active }: { icon: LucideIcon; label: string; onClick?: (item: HTMLElement) => void; onHover?: (el: HTMLElement | null) => void; trailing?: ReactNode; active?: boolean }) {
  return (
    <button
      type="button"
      role="menuitem"
      className={`pm-menu-item${active ? " active" : ""}`}
      onClick={(e) => onClick?.(e.currentTarget)}
      onMouseEnter={(e) => onHover?.(e.currentTarget)}
      onMouseLeave={() => onHover?.(null)}
    >
      <Icon size={15} />
      <span>{label}</span>
      {trailing}
    </button>
  );
}

function Group({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="pm-menu-group" role="group" aria-label={label}>
      <div className="pm-menu-label">{label}</div>
      {children}
    </div>
  );
}

/** Rows and columns for a new table, beside the "表格" item. */
function TableSizeBox({ ui, item, onInsert }: { ui: EditorUi; item: HTMLElement; onInsert: (rows: number, cols: number) => void }) {
  const ref = useRef<HTMLDivElement>(null);
  const [rows, setRows] = useState("3");
  const [cols, setCols] = useState("3");
  const style = usePlacement(ref, (size) => placeBeside(boxOf(item.getBoundingClientRect()), ui.card(), size), [item], ui.room());
  const insert = () => onInsert(clampTableSize(Number(rows)), clampTableSize(Number(cols)));
  const field = (label: string, value: string, set: (v: string) => void) => (
    <label className="pm-size-field">
      <span>{label}</span>
      <input
        className="pm-input"
        type="number"
        min={1}
        max={TABLE_MAX}
        value={value}
        onChange={(e) => set(e.target.value)}
        onBlur={() => set(String(clampTableSize(Number(value))))}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            insert();
          }
        }}
      />
    </label>
  );
  return (
    <div ref={ref} className="pm-menu pm-table-size" style={style}>
      {field("行数", rows, setRows)}
      {field("列数", cols, setCols)}
      <button type="button" className="btn primary" onClick={insert}>
        插入表格
      </button>
    </div>
  );
}

/** Row, column and cell commands, to the right of the "表格" item while the pointer is over either. */
function TableSubMenu({ ui, item, run, onEnter, onLeave }: { ui: EditorUi; item: HTMLElement; run: (c: Command) => void; onEnter: () => void; onLeave: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  const style = usePlacement(ref, (size) => placeBeside(boxOf(item.getBoundingClientRect()), ui.card(), size), [item], ui.room());
  return (
    <div ref={ref} className="pm-menu pm-table-menu" style={style} role="menu" onMouseEnter={onEnter} onMouseLeave={onLeave}>
      <Group label="行">
        <Item icon={BetweenHorizontalStart} label="在上方插入行" onClick={() => run(tableCommands.addRowBefore)} />
        <Item icon={BetweenHorizontalEnd} label="在下方插入行" onClick={() => run(tableCommands.addRowAfter)} />
        <Item icon={Rows3} label="删除行" onClick={() => run(tableCommands.deleteRow)} />
      </Group>
      <Group label="列">
        <Item icon={BetweenVerticalStart} label="在左侧插入列" onClick={() => run(tableCommands.addColumnBefore)} />
        <Item icon={BetweenVerticalEnd} label="在右侧插入列" onClick={() => run(tableCommands.addColumnAfter)} />
        <Item icon={Columns3} label="删除列" onClick={() => run(tableCommands.deleteColumn)} />
      </Group>
      <Group label="单元格">
        <Item icon={TableCellsMerge} label="合并单元格" onClick={() => run(tableCommands.mergeCells)} />
        <Item icon={TableCellsSplit} label="拆分单元格" onClick={() => run(tableCommands.splitCell)} />
      </Group>
      <div className="pm-menu-divider" />
      <Item icon={Trash2} label="删除表格" onClick={() => run(tableCommands.deleteTable)} />
    </div>
  );
}

export function InsertMenu({ ui, x, y }: { ui: EditorUi; x: number; y: number }) {
  const ref = useRef<HTMLDivElement>(null);
  const close = (refocus = true) => ui.close(refocus);
  useDismiss(ref, () => close());
  const style = usePlacement(ref, (size) => placeAtPointer(x, y, ui.card(), size, INSERT_MENU_RIGHT_ROOM), [x, y], ui.room());
  const { view } = ui;
  const table = inTable(view.state);
  const [sizeBoxAt, setSizeBoxAt] = useState<HTMLElement | null>(null);
  const [subMenuAt, setSubMenuAt] = useState<HTMLElement | null>(null);
  const linger = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => clearTimeout(linger.current ?? undefined), []);

  const stay = () => clearTimeout(linger.current ?? undefined);
  const leave = () => {
    stay();
    linger.current = setTimeout(() => setSubMenuAt(null), TABLE_SUBMENU_LINGER_MS);
  };
  const run = (command: Command, refused?: string) => {
    close();
    if (!runCommand(view, command) && refused) showError(refused);
  };
  const pastePlain = async () => {
    close();
    try {
      const text = await navigator.clipboard.readText();
      if (text) runCommand(view, pasteAsPlainText(text));
    } catch (err) {
      showError(`无法读取剪贴板：${reason(err)}`);
    }
  };

  return (
    <div
      ref={ref}
      className="pm-menu pm-insert-menu"
      style={style}
      role="menu"
      onMouseDown={(e) => {
        if (!(e.target as Element).closest("input")) e.preventDefault();
      }}
      onContextMenu={(e) => e.preventDefault()}
    >
      {/* Only the list scrolls: WebKit paints a scroller's bar over the boxes that open beside it. */}
      <div className="pm-menu-list">
        {!table && (
          <Group label="格式">
            <Item icon={Quote} label="引用块" onClick={() => run(toggleBlockquote)} />
            <Item icon={SquareCode} label="代码块" onClick={() => run(toggleCodeBlock)} />
            <Item icon={List} label="无序列表" onClick={() => run(toggleList("bullet"))} />
            <Item icon={ListOrdered} label="有序列表" onClick={() => run(toggleList("ordered"))} />
            <Item icon={ListTodo} label="任务列表" onClick={() => run(toggleList("task"))} />
          </Group>
        )}
        <Group label="插入">
          <Item icon={Link} label="链接" onClick={() => ui.open({ kind: "linkBox" })} />
          <Item icon={Image} label="图片" onClick={() => ui.open({ kind: "imageDialog", replacePos: null })} />
          {table ? (
            <Item
              icon={Table}
              label="表格"
              active={subMenuAt !== null}
              trailing={<ChevronRight size={13} className="pm-menu-trailing" />}
              onHover={(el) => {
                if (el) {
                  stay();
                  setSubMenuAt(el);
                } else leave();
              }}
            />
          ) : (
            <Item
              icon={Table}
              label="表格"
              active={sizeBoxAt !== null}
              trailing={<ChevronRight size={13} className="pm-menu-trailing" />}
              onClick={(item) => setSizeBoxAt((at) => (at ? null : item))}
            />
          )}
          {!table && <Item icon={Minus} label="分割线" onClick={() => run(insertHorizontalRule)} />}
          <Item icon={Footprints} label="脚注" onClick={() => run(insertFootnote)} />
          <Item icon={Sigma} label="行内公式" onClick={() => run(insertInlineMath)} />
          {!table && <Item icon={SquareSigma} label="块级公式" onClick={() => run(insertDisplayMath, "表格中不能插入块级公式")} />}
          {!table && <Item icon={ListTree} label="目录" onClick={() => run(insertTableOfContents, "文档中已有目录")} />}
        </Group>
        <Group label="编辑">
          <Item icon={ClipboardPaste} label="粘贴为纯文本" onClick={() => void pastePlain()} />
        </Group>
      </div>
      {sizeBoxAt && !table && <TableSizeBox ui={ui} item={sizeBoxAt} onInsert={(rows, cols) => run(insertTable(rows, cols))} />}
      {subMenuAt && table && <TableSubMenu ui={ui} item={subMenuAt} run={(c) => run(c)} onEnter={stay} onLeave={leave} />}
    </div>
  );
}

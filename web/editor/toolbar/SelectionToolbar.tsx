import {
  Bold,
  Check,
  ChevronDown,
  Code,
  Copy,
  Italic,
  Link,
  List,
  ListOrdered,
  ListTodo,
  Palette,
  Quote,
  RemoveFormatting,
  SquareCode,
  Strikethrough,
  Underline,
  type LucideIcon,
} from "lucide-react";
import type { Command, EditorState } from "prosemirror-state";
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode, type RefObject } from "react";
import { Tooltip } from "../../app/chrome/Tooltip";
import {
  TEXT_COLORS,
  clearFormatting,
  headingLevel,
  inTable,
  isBlockActive,
  isListActive,
  isMarkActive,
  linkAtSelection,
  selectionPlainText,
  setHeading,
  setLink,
  setTextColor,
  toggleBlockquote,
  toggleCode,
  toggleCodeBlock,
  toggleEm,
  toggleList,
  toggleStrikethrough,
  toggleStrong,
  toggleUnderline,
  type ListKind,
} from "../commands";
import { documentSchema } from "../schema";
import { copyText, runCommand } from "../overlays/actions";
import type { EditorUi, ToolbarAnchor } from "../overlays/editorUi";
import { usePlacement } from "../overlays/floating";
import { boxOf, placeToolbar, placeUnder, type ToolbarPlacement } from "../menus/placement";
import { AddressField } from "../dialogs/AddressField";
import { TOOLBAR_CLASS } from "./tracker";
import "./toolbar.css";

const { marks, nodes } = documentSchema;

type SubMenu = "block" | "list" | "link" | "color";

const MARK_BUTTONS: { label: string; icon: LucideIcon; mark: keyof typeof marks; command: Command }[] = [
  { label: "加粗", icon: Bold, mark: "strong", command: toggleStrong },
  { label: "斜体", icon: Italic, mark: "em", command: toggleEm },
  { label: "行内代码", icon: Code, mark: "code", command: toggleCode },
  { label: "下划线", icon: Underline, mark: "underline", command: toggleUnderline },
  { label: "删除线", icon: Strikethrough, mark: "strikethrough", command: toggleStrikethrough },
];

const LIST_ITEMS: { kind: ListKind; label: string; icon: LucideIcon }[] = [
  { kind: "bullet", label: "无序列表", icon: List },
  { kind: "ordered", label: "有序列表", icon: ListOrdered },
  { kind: "task", label: "任务列表", icon: ListTodo },
];

const HEADING_LEVELS = [1, 2, 3, 4, 5, 6];

function ToolButton({
  label,
  tip = label,
  active,
  onClick,
  buttonRef,
  children,
}: {
  label: string;
  tip?: string;
  active?: boolean;
  onClick: () => void;
  buttonRef?: RefObject<HTMLButtonElement | null>;
  children: ReactNode;
}) {
  return (
    <Tooltip text={tip} placement="top">
      <button ref={buttonRef} type="button" className={`pm-tool${active ? " active" : ""}`} aria-label={label} aria-pressed={active} onClick={onClick}>
        {children}
      </button>
    </Tooltip>
  );
}

/** A row or box under one of the toolbar's buttons, kept inside the card. */
function SubMenuBox({ ui, button, className, children }: { ui: EditorUi; button: RefObject<HTMLButtonElement | null>; className: string; children: ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);
  const style = usePlacement(ref, (size) => placeUnder(boxOf(button.current!.getBoundingClientRect()), ui.card(), size), [button], ui.room());
  return (
    <div ref={ref} className={`pm-toolbar-sub ${className}`} style={style}>
      {children}
    </div>
  );
}

function LinkBox({ ui, state, onDone }: { ui: EditorUi; state: EditorState; onDone: () => void }) {
  const existing = linkAtSelection(state);
  const [href, setHref] = useState<string>(existing?.attrs.href ?? "");
  const input = useRef<HTMLInputElement>(null);
  // After layout: the box around the field is hidden until it has been placed.
  useEffect(() => input.current?.focus(), []);
  const confirm = (target: string) => {
    runCommand(ui.view, setLink(target));
    onDone();
    ui.view.focus();
  };
  return (
    <>
      <AddressField
        input={input}
        value={href}
        onChange={setHref}
        onConfirm={() => confirm(href)}
        onEscape={() => {
          onDone();
          ui.view.focus();
        }}
      />
      <button type="button" className="btn primary" onClick={() => confirm(href)}>
        确认
      </button>
      {existing && (
        <button type="button" className="btn" onClick={() => confirm("")}>
          移除
        </button>
      )}
    </>
  );
}

export function SelectionToolbar({ ui, anchor }: { ui: EditorUi; anchor: ToolbarAnchor }) {
  const ref = useRef<HTMLDivElement>(null);
  const [open, setOpen] = useState<SubMenu | null>(null);
  const [placement, setPlacement] = useState<ToolbarPlacement | null>(null);
  const buttons = {
    block: useRef<HTMLButtonElement>(null),
    list: useRef<HTMLButtonElement>(null),
    link: useRef<HTMLButtonElement>(null),
    color: useRef<HTMLButtonElement>(null),
  };
  const { view } = ui;
  const state = view.state;
  const table = inTable(state);
  const level = headingLevel(state);

  // Placed where the selection was when shown; the toolbar then keeps its place. In a card
  // narrower than the toolbar its buttons wrap, so it still fits inside.
  const [maxWidth, setMaxWidth] = useState<number | undefined>(undefined);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const room = ui.room().width;
    el.style.maxWidth = `${room}px`;
    setMaxWidth(room);
    setPlacement(placeToolbar(anchor.first, anchor.last, ui.card(), { width: el.offsetWidth, height: el.offsetHeight }));
    setOpen(null);
  }, [anchor, ui]);

  // Escape closes an open sub-menu (before the editor sees the key).
  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopPropagation();
      setOpen(null);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [open]);

  const run = (command: Command) => runCommand(view, command);
  const toggle = (menu: SubMenu) => setOpen((current) => (current === menu ? null : menu));
  const pick = (command: Command) => {
    run(command);
    setOpen(null);
  };

  return (
    <div
      ref={ref}
      className={`${TOOLBAR_CLASS}${placement?.below ? " below" : ""}`}
      style={placement ? { left: placement.left, top: placement.top, maxWidth } : { left: 0, top: 0, maxWidth, visibility: "hidden" }}
      role="toolbar"
      // Pressing a button never takes the focus from the editor; only the link field takes it.
      onMouseDown={(e) => {
        if (!(e.target as Element).closest("input")) e.preventDefault();
      }}
      onContextMenu={(e) => e.preventDefault()}
    >
      <span className="pm-toolbar-arrow" style={{ left: placement?.arrow ?? 0 }} />
      {!table && (
        <ToolButton label="段落类型" tip={level ? `标题 ${level}` : "正文"} buttonRef={buttons.block} active={open === "block"} onClick={() => toggle("block")}>
          <span className="pm-tool-text">{level ? `H${level}` : "正文"}</span>
          <ChevronDown size={12} />
        </ToolButton>
      )}
      {MARK_BUTTONS.map(({ label, icon: Icon, mark, command }) => (
        <ToolButton key={label} label={label} active={isMarkActive(state, marks[mark])} onClick={() => run(command)}>
          <Icon size={15} />
        </ToolButton>
      ))}
      {!table && (
        <>
          <span className="pm-toolbar-divider" />
          <ToolButton label="引用块" active={isBlockActive(state, nodes.blockquote)} onClick={() => run(toggleBlockquote)}>
            <Quote size={15} />
          </ToolButton>
          <ToolButton label="代码块" active={isBlockActive(state, nodes.code_block)} onClick={() => run(toggleCodeBlock)}>
            <SquareCode size={15} />
          </ToolButton>
          <ToolButton label="列表" buttonRef={buttons.list} active={open === "list" || LIST_ITEMS.some((l) => isListActive(state, l.kind))} onClick={() => toggle("list")}>
            <List size={15} />
          </ToolButton>
        </>
      )}
      <span className="pm-toolbar-divider" />
      <ToolButton label="链接" buttonRef={buttons.link} active={open === "link" || isMarkActive(state, marks.link)} onClick={() => toggle("link")}>
        <Link size={15} />
      </ToolButton>
      <ToolButton label="文字颜色" buttonRef={buttons.color} active={open === "color"} onClick={() => toggle("color")}>
        <Palette size={15} />
      </ToolButton>
      <ToolButton label="复制为纯文本" onClick={() => void copyText(selectionPlainText(view.state))}>
        <Copy size={15} />
      </ToolButton>
      <ToolButton label="清除格式" onClick={() => run(clearFormatting)}>
        <RemoveFormatting size={15} />
      </ToolButton>

      {open === "block" && (
        <SubMenuBox ui={ui} button={buttons.block} className="pm-toolbar-row">
          <ToolButton label="正文" active={level === 0} onClick={() => pick(setHeading(0))}>
            <span className="pm-tool-text">正文</span>
          </ToolButton>
          {HEADING_LEVELS.map((n) => (
            <ToolButton key={n} label={`标题 ${n}`} active={level === n} onClick={() => pick(setHeading(n))}>
              <span className="pm-tool-text">H{n}</span>
            </ToolButton>
          ))}
        </SubMenuBox>
      )}
      {open === "list" && (
        <SubMenuBox ui={ui} button={buttons.list} className="pm-toolbar-column">
          {LIST_ITEMS.map(({ kind, label, icon: Icon }) => (
            <button key={kind} type="button" className={`pm-menu-item${isListActive(state, kind) ? " active" : ""}`} onClick={() => pick(toggleList(kind))}>
              <Icon size={15} />
              <span>{label}</span>
              {isListActive(state, kind) && <Check size={13} className="pm-menu-check" />}
            </button>
          ))}
        </SubMenuBox>
      )}
      {open === "link" && (
        <SubMenuBox ui={ui} button={buttons.link} className="pm-toolbar-link">
          <LinkBox ui={ui} state={state} onDone={() => setOpen(null)} />
        </SubMenuBox>
      )}
      {open === "color" && (
        <SubMenuBox ui={ui} button={buttons.color} className="pm-toolbar-row">
          {TEXT_COLORS.map(({ name, value }) => (
            <Tooltip key={name} text={name} placement="top">
              <button type="button" className="pm-swatch" aria-label={name} style={{ background: value }} onClick={() => pick(setTextColor(value))} />
            </Tooltip>
          ))}
        </SubMenuBox>
      )}
    </div>
  );
}

import { usePanelStore } from "../stores/panelStore";

export function OutlinePane() {
  const items = usePanelStore((s) => s.outlineItems);
  const scrollToHeading = usePanelStore((s) => s.scrollToHeading);
  return (
    <div className="outline-pane">
      <div className="pane-heading">大纲</div>
      {items.length === 0 ? (
        <div className="pane-empty">无标题</div>
      ) : (
        <ul className="outline-list">
          {/* Keyed by place: typing above a heading moves its position, not its entry. */}
          {items.map((item, index) => (
            <li key={index}>
              <button
                type="button"
                className="outline-item"
                style={{ paddingLeft: 10 + 15 * Math.max(0, item.level - 1) }}
                onClick={() => scrollToHeading?.(item.pos)}
              >
                <span className="outline-dot" />
                <span className="outline-text">{item.text}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

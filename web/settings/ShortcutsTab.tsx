// "快捷键": the editor's key bindings, read-only.
const SECTIONS: { title: string; rows: { name: string; keys: string[][] }[] }[] = [
  {
    title: "格式",
    rows: [
      { name: "加粗", keys: [["Ctrl", "B"]] },
      { name: "斜体", keys: [["Ctrl", "I"]] },
      { name: "行内代码", keys: [["Ctrl", "`"]] },
      { name: "插入链接", keys: [["Ctrl", "K"]] },
    ],
  },
  { title: "文件", rows: [{ name: "保存", keys: [["Ctrl", "S"]] }] },
  {
    title: "编辑",
    rows: [
      { name: "查找替换", keys: [["Ctrl", "F"]] },
      { name: "撤销", keys: [["Ctrl", "Z"]] },
      // The editor takes both redo keys.
      { name: "重做", keys: [["Ctrl", "Y"], ["Ctrl", "Shift", "Z"]] },
    ],
  },
];

export function ShortcutsTab() {
  return (
    <div className="settings-tab">
      {SECTIONS.map((section) => (
        <section key={section.title} className="settings-section">
          <h3>{section.title}</h3>
          {section.rows.map((row) => (
            <div key={row.name} className="setting-row shortcut-row">
              <span className="setting-title">{row.name}</span>
              <span className="key-combos">
                {row.keys.map((combo) => (
                  <span key={combo.join("+")} className="key-combo">
                    {combo.map((k) => (
                      <kbd key={k}>{k}</kbd>
                    ))}
                  </span>
                ))}
              </span>
            </div>
          ))}
        </section>
      ))}
    </div>
  );
}

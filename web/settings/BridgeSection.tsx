// "高级": the automation bridge's switch, port, status and token location.
import { useEffect, useState } from "react";
import { SettingRow, Switch } from "./controls";
import { bridgeStatusText, useBridgeStore } from "./bridgeStore";

export function BridgeSection() {
  const { config, status, error, portError, busy } = useBridgeStore();
  const [portText, setPortText] = useState(String(config.port));
  useEffect(() => setPortText(String(config.port)), [config.port]);
  const bridge = useBridgeStore.getState;
  return (
    <div className="settings-tab">
      <section className="settings-section bridge-section">
        <h3>MCP 桥接</h3>
        <SettingRow
          title="启用桥接"
          hint={
            <>
              <div>让 AI 工具（Claude Code / Cursor 等）通过 MCP 触发本地导出。</div>
              <div>仅本机回环，32 字节随机令牌保护。</div>
            </>
          }
        >
          <Switch label="启用桥接" checked={config.enabled} disabled={busy} onChange={(v) => void bridge().setEnabled(v)} />
        </SettingRow>
        <SettingRow title="端口" hint={portError ? <span className="field-error">{portError}</span> : "默认 17321 · 仅监听 127.0.0.1"}>
          <input
            className={`text-field port-field${portError ? " invalid" : ""}`}
            type="number"
            min={1024}
            max={65535}
            aria-label="端口"
            disabled={busy}
            value={portText}
            onChange={(e) => setPortText(e.target.value)}
            onBlur={() => void bridge().commitPort(portText).then((port) => setPortText(String(port)))}
            onKeyDown={(e) => {
              if (e.key === "Enter") e.currentTarget.blur();
            }}
          />
        </SettingRow>
        <SettingRow title="状态">
          <span className={`setting-value bridge-status${error ? " error" : status.running ? " running" : ""}`}>{bridgeStatusText(status, error)}</span>
        </SettingRow>
        <SettingRow title="令牌位置">
          <button type="button" className="btn" disabled={busy} onClick={() => void bridge().openConfigDir()}>
            打开配置目录
          </button>
        </SettingRow>
      </section>
    </div>
  );
}

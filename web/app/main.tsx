// The transport goes first: it defines window.__velmarDispatch before any other page code runs.
import "./transport";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { registerBridgeHandlers } from "../export/bridge/handlers";
import { boot, setBridgeListenerRegistrar } from "./session";
import { useDisplayStore } from "./stores/displayStore";
import "./theme.css";
import "./chrome.css";

setBridgeListenerRegistrar(registerBridgeHandlers);

// Nothing is rendered until the boot sequence has finished. The first render is synchronous, so the
// window's first frame after boot already shows the page.
void boot(() => useDisplayStore.getState().loadDisplaySettings())
  .catch((err) => console.error("boot failed", err))
  .then(() => {
    const root = createRoot(document.getElementById("root")!);
    flushSync(() => root.render(<App />));
  });

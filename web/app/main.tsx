// The transport goes first: it defines window.__velmarDispatch before any other page code runs.
import "./transport";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { registerBridgeHandlers } from "../export/bridge/handlers";
import { boot, setBridgeListenerRegistrar } from "./session";
import { useDisplayStore } from "./stores/displayStore";
import "./theme.css";
import "./chrome.css";

setBridgeListenerRegistrar(registerBridgeHandlers);

// Nothing is rendered until the boot sequence has finished.
void boot(() => useDisplayStore.getState().loadDisplaySettings())
  .catch((err) => console.error("boot failed", err))
  .then(() => createRoot(document.getElementById("root")!).render(<App />));

// The update row of the About tab. A press checks the update feed; when a newer version is
// offered the row becomes the action that downloads and installs it. Disabled while busy.
import { useState } from "react";
import { flushSync } from "react-dom";
import { platform } from "../platform";
import { checkForUpdate, installUpdate, isBusy, rowText, type UpdateRowState } from "./updateRow";

export function UpdateRow() {
  const [state, setState] = useState<UpdateRowState>({ kind: "idle" });
  // Each state is drawn as it comes: batched with the next, the download's last percentage would
  // never show before "installed".
  const show = (next: UpdateRowState) => flushSync(() => setState(next));
  if (state.kind === "installed") {
    return (
      <div className="about-row update-row" role="status">
        <span>{rowText(state)}</span>
      </div>
    );
  }
  const activate = () => {
    if (state.kind === "available") void installUpdate(platform.update, show);
    else void checkForUpdate(platform.update, show);
  };
  return (
    <button
      type="button"
      className={`about-row update-row${state.kind === "available" ? " update-row-action" : ""}`}
      disabled={isBusy(state)}
      onClick={activate}
    >
      <span>{rowText(state)}</span>
    </button>
  );
}

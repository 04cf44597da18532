#pragma once
// What the command groups share with the front that runs them (the window or the harness).
#include "app/event_sink.h"
#include "app/pending_open.h"
#include "platform/clipboard.h"

namespace velmar::app {

struct HostContext {
  EventSink& events;
  PendingOpenSlot& pending;
  platform::Clipboard* clipboard = nullptr;  // none without a desktop (the harness)
};

}  // namespace velmar::app

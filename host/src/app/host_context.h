#pragma once
// What the command groups share with the front that runs them (the window or the harness).
#include "app/event_sink.h"
#include "app/pending_open.h"

namespace velmar::app {

struct HostContext {
  EventSink& events;
  PendingOpenSlot& pending;
};

}  // namespace velmar::app

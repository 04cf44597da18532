#pragma once
// Where host events go: the web view in the app, standard output in the harness.
#include <string_view>

#include "core/json.h"

namespace velmar::app {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // May be called from any thread; implementations deliver on their own terms.
  virtual void emit(std::string_view event, const core::json& payload) = 0;
};

}  // namespace velmar::app

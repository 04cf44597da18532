#pragma once
// The bridge group registered around a given bridge state (tests pass one with short time limits).
#include <memory>

#include "app/router.h"
#include "bridge/bridge.h"

namespace velmar::app {

void register_bridge_commands(Router& router, std::shared_ptr<bridge::Bridge> state);

}  // namespace velmar::app

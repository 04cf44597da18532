#pragma once
#include "app/host_context.h"
#include "app/router.h"

namespace velmar::app {

// Registers every host command the page may call. The context must outlive the router.
void register_all_commands(Router& router, HostContext& context);

}  // namespace velmar::app

#include "app/commands/command_groups.h"
#include "app/commands/command_support.h"

namespace velmar::app {

void register_output_commands(Router& router, HostContext&) {
  router.add_async("print_html_to_pdf", {string_arg("html"), string_arg("outputPath")}, [](const Args&) { return not_available("print_html_to_pdf"); });
  router.add_async("list_system_fonts", {}, [](const Args&) { return not_available("list_system_fonts"); });
}

}  // namespace velmar::app

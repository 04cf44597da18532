/*
 * Registers PDF printing and the font listing, both through add_async, unlike most commands, so
 * that they need not hold up the synchronous ones. Neither handler keeps state.
 */
#include "app/commands/command_groups.h"
#include "app/commands/command_support.h"
#include "output/pdf_print.h"
#include "output/system_fonts.h"

namespace velmar::app {

void register_output_commands(Router& router, HostContext&) {
  router.add_async("print_html_to_pdf", {string_arg("html"), string_arg("outputPath")}, [](const Args& a) {
    return answer(output::print_html_to_pdf(a.str("html"), a.str("outputPath")));
  });
  router.add_async("list_system_fonts", {}, [](const Args&) { return answer(output::list_system_fonts()); });
}

}  // namespace velmar::app

#include <glib.h>

#include <algorithm>

#include "app/commands/command_groups.h"
#include "app/commands/command_support.h"
#include "platform/desktop.h"

namespace velmar::app {

namespace {
// Only web and mail addresses are handed to the desktop: a document link must never be able to
// start a program or open a local file.
std::expected<void, std::string> check_openable_url(const std::string& url) {
  GError* error = nullptr;
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, &error);
  if (!uri) {
    g_error_free(error);
    return std::unexpected(std::string("invalid url"));
  }
  std::string scheme = g_uri_get_scheme(uri);
  bool has_host = g_uri_get_host(uri) && *g_uri_get_host(uri);
  g_uri_unref(uri);
  std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme == "mailto" || ((scheme == "http" || scheme == "https") && has_host)) return {};
  return std::unexpected(std::string("url scheme not allowed"));
}
}  // namespace

void register_shell_commands(Router& router, HostContext& context) {
  router.add_sync("take_pending_open_file", {}, [&context](const Args&) -> CommandResult {
    auto file = context.pending.take();
    return file ? to_json(*file) : json(nullptr);
  });

  router.add_sync("open_url", {string_arg("url")}, [](const Args& a) -> CommandResult {
    auto url = a.str("url");
    if (auto allowed = check_openable_url(url); !allowed) return std::unexpected(allowed.error());
    return answer(platform::open_with_default_handler(url));
  });
}

}  // namespace velmar::app

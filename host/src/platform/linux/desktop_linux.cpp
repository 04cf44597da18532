/*
 * Passes requests to the desktop through GIO, blocking the calling thread until each call returns.
 * Showing an item first tries the file manager's D-Bus service, which can select a file, and falls
 * back to opening a folder with its default handler. Failures arrive as GError objects that the
 * caller must free.
 */
#include <gio/gio.h>

#include "core/paths.h"
#include "platform/desktop.h"

namespace velmar::platform {

namespace fs = std::filesystem;

namespace {
// Takes ownership of the error and frees it, so it is also called where the text itself is not
// wanted.
std::string take_message(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

// Asks the freedesktop file manager service to show the item; false when no such service answers.
bool call_file_manager(const char* method, const fs::path& item) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    take_message(error);
    return false;
  }
  gchar* uri = g_filename_to_uri(item.c_str(), nullptr, nullptr);
  if (!uri) {
    g_object_unref(bus);
    return false;
  }
  const gchar* uris[] = {uri, nullptr};
  // Without auto-start, a service that is not running fails the call and leads to the fallback;
  // the 2000 ms limit keeps a hanging one from blocking for long.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      method, g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, &error);
  g_free(uri);
  g_object_unref(bus);
  if (!reply) {
    take_message(error);
    return false;
  }
  g_variant_unref(reply);
  return true;
}
}  // namespace

std::expected<void, std::string> open_with_default_handler(const std::string& url) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    return std::unexpected(take_message(error));
  }
  return {};
}

std::expected<void, std::string> show_in_file_manager(const fs::path& item) {
  std::error_code ec;
  bool is_dir = fs::is_directory(item, ec);
  if (call_file_manager(is_dir ? "ShowFolders" : "ShowItems", item)) return {};
  // No file manager service: open the folder itself with its default handler.
  fs::path folder = is_dir ? item : item.parent_path();
  gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
  if (!uri) return std::unexpected(std::string("invalid path"));
  auto result = open_with_default_handler(uri);
  g_free(uri);
  return result;
}

std::expected<void, std::string> move_to_trash(const fs::path& item) {
  GFile* file = g_file_new_for_path(item.c_str());
  GError* error = nullptr;
  // Where trashing is not supported this fails and leaves the item in place; it is not deleted
  // instead.
  gboolean ok = g_file_trash(file, nullptr, &error);
  g_object_unref(file);
  if (!ok) return std::unexpected(take_message(error));
  return {};
}

}  // namespace velmar::platform

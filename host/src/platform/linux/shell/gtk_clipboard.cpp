#include "platform/linux/shell/gtk_clipboard.h"

#include <gtk/gtk.h>

#include <chrono>
#include <future>
#include <memory>

namespace velmar::shell {

namespace {

enum Target : guint { kHtml = 1, kText = 2 };

// Programs reading text/html on X11 guess its encoding; this is how browsers mark theirs.
constexpr char kCharsetMeta[] = "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">";

// How long a copy waits for the main thread before it gives up (a window that is closing).
constexpr auto kMainThreadWait = std::chrono::seconds(5);

void provide(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
  const auto& content = *static_cast<const platform::ClipboardContent*>(data);
  if (info == kHtml && content.html) {
    std::string html = kCharsetMeta + *content.html;
    gtk_selection_data_set(selection, gdk_atom_intern_static_string("text/html"), 8,
                           reinterpret_cast<const guchar*>(html.data()), static_cast<gint>(html.size()));
  } else {
    gtk_selection_data_set_text(selection, content.text.data(), static_cast<gint>(content.text.size()));
  }
}

// Called when another owner takes the clipboard, or a newer copy of ours replaces this one.
void release(GtkClipboard*, gpointer data) { delete static_cast<platform::ClipboardContent*>(data); }

std::expected<void, std::string> take_clipboard(platform::ClipboardContent content) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (!clipboard) return std::unexpected("clipboard not available");
  GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
  if (content.html) gtk_target_list_add(targets, gdk_atom_intern_static_string("text/html"), 0, kHtml);
  gtk_target_list_add_text_targets(targets, kText);
  gint count = 0;
  GtkTargetEntry* table = gtk_target_table_new_from_list(targets, &count);
  // Owned by GTK from here on: freed by `release`.
  auto* held = new platform::ClipboardContent(std::move(content));
  gboolean taken = gtk_clipboard_set_with_data(clipboard, table, static_cast<guint>(count), provide, release, held);
  gtk_target_table_free(table, count);
  gtk_target_list_unref(targets);
  if (!taken) {
    delete held;
    return std::unexpected("clipboard refused the content");
  }
  // A clipboard manager, where one runs, keeps the content after the program ends.
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  return {};
}

}  // namespace

std::expected<void, std::string> GtkRichClipboard::write(platform::ClipboardContent content) {
  auto done = std::make_shared<std::promise<std::expected<void, std::string>>>();
  auto result = done->get_future();
  on_main_([done, content = std::move(content)]() mutable { done->set_value(take_clipboard(std::move(content))); });
  if (result.wait_for(kMainThreadWait) != std::future_status::ready) return std::unexpected("clipboard not available");
  return result.get();
}

}  // namespace velmar::shell

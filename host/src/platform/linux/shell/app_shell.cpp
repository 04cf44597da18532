/*
 * Runs a GTK window around a WebKit view, answers the page's scheme requests and carries commands
 * and events between page and host. A script message becomes a request that goes either to the
 * window commands here or to the router, and its reply returns to the page through the main
 * thread. Events travel the other way as small scripts. The window, the view and the exchange of
 * large bodies are used on the main thread, so work from other threads is queued there. Closing is
 * a round trip: the page is asked first and later sends the command that destroys the window,
 * which ends the main loop.
 */
#include "platform/linux/shell/app_shell.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "config/config_store.h"
#include "core/clock.h"
#include "core/paths.h"
#include "platform/dialog_options.h"
#include "platform/linux/shell/page_message.h"
#include "platform/linux/shell/web_assets.h"
#include "platform/page_resources.h"

namespace velmar::shell {

namespace fs = std::filesystem;
using core::json;

namespace {

// A command's answer as it goes back to the page: JSON text, or the error text.
struct EncodedAnswer {
  bool ok;
  std::string text;
};

// Encoded where the command ran, so that a search answer of a hundred megabytes is written out
// away from the window's thread.
EncodedAnswer encode_answer(const app::CommandResult& result) {
  if (!result) return {false, result.error()};
  return {true, core::dump_compact(*result)};
}

// Answers from this size on are fetched by the page through its scheme (page_exchange.h) instead of
// being built as JavaScript values on the window's thread.
constexpr std::size_t kFetchedAnswerBytes = 64 * 1024;

// A page request waiting for its answer. The answer is sent on the main thread, and everything
// WebKit gave for it is let go there, right after sending.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  // Takes its own references, because the reply and the context are only lent to the signal
  // handler while the answer may come long after it returned.
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  ~PendingReply() { release(); }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // Answers at most once: release() clears the reply, so a second call returns at the first test.
  void send(EncodedAnswer answer) {
    if (!reply) return;
    if (!answer.ok) {
      webkit_script_message_reply_return_error_message(reply, answer.text.c_str());
    } else if (JSCValue* value = jsc_value_new_from_json(context, answer.text.c_str())) {
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
    } else {
      // Text that did not parse leaves an exception on the page's context. It is cleared so that
      // it does not linger there, and the page still gets an error instead of waiting forever.
      jsc_context_clear_exception(context);
      webkit_script_message_reply_return_error_message(reply, "result could not be encoded");
    }
    release();
  }

 private:
  // Clearing both pointers lets the destructor run after send() without dropping the references
  // twice.
  void release() {
    if (reply) webkit_script_message_reply_unref(reply);
    if (context) g_object_unref(context);
    reply = nullptr;
    context = nullptr;
  }
};

void fail_request(WebKitURISchemeRequest* request, GIOErrorEnum code, const char* message) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, message);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Takes over `headers`, since the response adopts them, but not `stream`: the caller still drops
// its own reference to that.
void finish_request(WebKitURISchemeRequest* request, GInputStream* stream, gint64 size, std::string_view mime,
                    SoupMessageHeaders* headers) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  // The copy supplies the terminating null that a string_view does not promise.
  webkit_uri_scheme_response_set_content_type(response, std::string(mime).c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

json window_state_payload(int a, int b, const char* ka, const char* kb) { return json{{ka, a}, {kb, b}}; }

// Answers a request with a regular file read from disk; "not found" when there is none.
void serve_file(WebKitURISchemeRequest* request, const std::string& path, std::string_view mime,
                SoupMessageHeaders* headers) {
  // Only regular files pass, so a folder or a device is answered like a missing file. A file that
  // exists but cannot be opened leaves `stream` null and ends the same way.
  struct stat st{};
  GFileInputStream* stream = nullptr;
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    GFile* file = g_file_new_for_path(path.c_str());
    stream = g_file_read(file, nullptr, nullptr);
    g_object_unref(file);
  }
  if (!stream) {
    // No response was made to adopt the headers, so they are released here.
    soup_message_headers_unref(headers);
    fail_request(request, G_IO_ERROR_NOT_FOUND, "not found");
    return;
  }
  finish_request(request, G_INPUT_STREAM(stream), st.st_size, mime, headers);
  g_object_unref(stream);
}

// The folder of the served fonts and the licence list: the first candidate that has them, else the
// executable's own folder (where a build puts them).
std::string find_resource_dir() {
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return ".";
  auto candidates = platform::resource_dir_candidates(exe.parent_path().string());
  for (const auto& dir : candidates) {
    // The error_code overloads make an unreadable candidate count as "not here" instead of
    // throwing. Either the licence list or the fonts folder is enough to choose a folder.
    if (fs::exists(fs::path(dir) / "third-party-licenses.json", ec) || fs::is_directory(fs::path(dir) / "fonts", ec)) {
      return dir;
    }
  }
  // Needs a candidate list that is not empty.
  return candidates.front();
}

// Turns one of WebKit's features (by its identifier) off; an identifier this WebKit lacks is skipped.
void disable_feature(WebKitSettings* settings, std::string_view identifier) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (identifier == webkit_feature_get_identifier(feature)) webkit_settings_set_feature_enabled(settings, feature, FALSE);
  }
  webkit_feature_list_unref(features);
}

}  // namespace

// The constructing thread is remembered as the main thread, so the shell must be created on the
// thread that later calls run().
AppShell::AppShell(ShellOptions options)
    : options_(options), main_thread_(std::this_thread::get_id()), resource_dir_(find_resource_dir()) {}

AppShell::~AppShell() {
  // After a normal run the "destroy" handler has already cleared window_, and this step is
  // skipped.
  if (window_) gtk_widget_destroy(window_);
  if (context_) g_object_unref(context_);
}

void AppShell::on_main(std::function<void()> fn) {
  if (std::this_thread::get_id() == main_thread_) {
    fn();
    return;
  }
  // The function is moved to the heap to outlive this call, and the notify callback deletes it
  // once the source is removed. G_PRIORITY_DEFAULT ranks ahead of ordinary idle work, and sources
  // of equal priority run in the order they were added.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fn)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void AppShell::emit(std::string_view event, const json& payload) {
  // The payload is turned into text on the calling thread, so only a string crosses over. A move
  // to 10, 20 calls __velmarDispatch("window:moved",{"x":10,"y":20}). The && guard drops events
  // that arrive before the page has installed its dispatcher.
  std::string script = "window.__velmarDispatch&&window.__velmarDispatch(" + core::dump_compact(json(event)) + "," +
                       core::dump_compact(payload) + ")";
  on_main([this, script = std::move(script)] {
    // Tested when the script runs, not when it was queued: the window may be gone by then.
    if (view_) webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

void AppShell::report(std::string_view milestone, std::uint64_t stamp_nanos) {
  if (!options_.report_startup) return;
  // A stamp of 0 means "now". The explicit length is needed because the milestone need not end in
  // a null.
  std::printf("velmar %.*s %llu\n", static_cast<int>(milestone.size()), milestone.data(),
              static_cast<unsigned long long>(stamp_nanos ? stamp_nanos : core::now_nanos()));
  // Standard output is buffered in blocks when it goes to a pipe, so without the flush a reader
  // would see the milestone late.
  std::fflush(stdout);
}

// The page has rendered; the milestone is the browser's own record of its first contentful
// paint, on the page's clock (what a static reference page can report the same way).
void AppShell::report_painted() {
  // `buffered: true` also delivers a paint that happened before the observer was created, so
  // asking after the fact still works.
  static constexpr char kBody[] =
      "return new Promise(r => new PerformanceObserver((list, observer) => {"
      "  const paint = list.getEntriesByName('first-contentful-paint')[0];"
      "  if (paint) { observer.disconnect(); r(performance.timeOrigin + paint.startTime); }"
      "}).observe({type: 'paint', buffered: true}));";
  webkit_web_view_call_async_javascript_function(
      view_, kBody, -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer self) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value && jsc_value_is_number(value)) {
          // The page's clock counts milliseconds and report() takes nanoseconds, hence 1e6: 2.5 ms
          // becomes 2,500,000 ns.
          static_cast<AppShell*>(self)->report("rendered", static_cast<std::uint64_t>(jsc_value_to_double(value) * 1e6));
        } else {
          // Without a usable number the milestone carries the present time instead.
          static_cast<AppShell*>(self)->report("rendered");
        }
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
      },
      this);
}

void AppShell::run(app::Router& router) {
  // Set before the window exists, because loading the page leads to on_page_request, which reads
  // router_ for the boot answers.
  router_ = &router;
  create_window();
  report("main-loop");
  // Blocks until the "destroy" handler calls gtk_main_quit. The router is held by plain pointer
  // and must live at least that long.
  gtk_main();
}

void AppShell::create_window() {
  // Page storage (local storage, caches) lives with the program's own data.
  auto data_dir = config::app_data_dir();
  // An empty string stands for "no data folder" and is passed on as null, which leaves the choice
  // of folder to WebKit.
  std::string base_data = data_dir ? (*data_dir / "webview").string() : std::string();
  const char* cache_home = g_get_user_cache_dir();
  std::string base_cache = (fs::path(cache_home) / "Velmar").string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", base_data.empty() ? nullptr : base_data.c_str(), "base-cache-directory", base_cache.c_str(),
      nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(data);
  // The context keeps its own reference to the manager.
  g_object_unref(data);

  // Both schemes are registered as secure, so that the page gets the standing of a secure origin,
  // and as CORS-enabled, so that cross-origin requests to them are possible. The image handler
  // sends the matching allow header.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  for (auto scheme : {platform::kPageScheme, platform::kImageScheme}) {
    std::string s(scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, s.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, s.c_str());
  }
  webkit_web_context_register_uri_scheme(context_, std::string(platform::kPageScheme).c_str(), on_page_request, this,
                                         nullptr);
  webkit_web_context_register_uri_scheme(context_, std::string(platform::kImageScheme).c_str(), on_image_request,
                                         this, nullptr);
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "velmar", nullptr);
  // The detail after "::" must equal the handler name registered above, or the page's messages
  // reach nobody.
  g_signal_connect(content, "script-message-with-reply-received::velmar", G_CALLBACK(on_script_message), this);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // The editor scrolls a box, not the page. Scrolled apart from the main thread, that box gets a
  // layer of its own whose tiles cover well beyond the view: about 20 MiB with a long document
  // open, and under software GL each scrolled frame came later than one the main thread draws
  // (bench/NOTES.md).
  disable_feature(settings, "AsyncOverflowScrolling");

  // The context, the content manager and the automation flag can be given only at construction, so
  // they have to be ready before this call.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content,
                                       "settings", settings, "is-controlled-by-automation",
                                       options_.automation ? TRUE : FALSE, nullptr));
  // The view holds its own references to both objects from here on.
  g_object_unref(content);
  g_object_unref(settings);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), this);
  // Emitted when the page's script closes its window; this path does not ask the page again.
  g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                     static_cast<AppShell*>(self)->destroy_window();
                   }),
                   this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     if (event == WEBKIT_LOAD_FINISHED) static_cast<AppShell*>(self)->report("loaded");
                   }),
                   this);
  // A crashed page comes back instead of leaving a blank window.
  g_signal_connect(view_, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
                     // An end requested through the API is deliberate, and reloading would undo
                     // it.
                     if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) webkit_web_view_reload(view);
                   }),
                   nullptr);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), "青帆");
  gtk_window_set_default_size(GTK_WINDOW(window_), 1280, 820);
  // A title bar widget that is never shown: GTK keeps its client-side frame (shadow, resize
  // edges) while the page draws the visible title bar.
  gtk_window_set_titlebar(GTK_WINDOW(window_), gtk_fixed_new());
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     static_cast<AppShell*>(self)->request_close();
                     // TRUE stops GTK's default handling, which would destroy the window before
                     // the page could save.
                     return TRUE;
                   }),
                   this);
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* shell = static_cast<AppShell*>(self);
                     // Both pointers are cleared here, and queued scripts, present() and
                     // window_configured() test them before touching a widget.
                     shell->window_ = nullptr;
                     shell->view_ = nullptr;
                     gtk_main_quit();
                   }),
                   this);
  // Moves arrive as configure events, size changes once the window has its new allocation.
  g_signal_connect(window_, "configure-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     static_cast<AppShell*>(self)->window_configured();
                     // FALSE lets GTK go on with its own handling of the event.
                     return FALSE;
                   }),
                   this);
  g_signal_connect_after(window_, "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer self) {
                           static_cast<AppShell*>(self)->window_configured();
                         }),
                         this);

  // Loaded last: the schemes, the message handler and the signals are in place by the time the
  // page first asks for something.
  webkit_web_view_load_uri(view_, std::string(platform::kPageEntry).c_str());
  gtk_widget_show(GTK_WIDGET(view_));
  gtk_window_present(GTK_WINDOW(window_));
}

void AppShell::present() {
  if (!window_) return;
  gtk_window_deiconify(GTK_WINDOW(window_));
  gtk_widget_show(window_);
  // No input event belongs to this call, so there is no real timestamp to pass.
  gtk_window_present_with_time(GTK_WINDOW(window_), GDK_CURRENT_TIME);
}

// Two signals lead here and often repeat the same geometry. The last_ fields hold what was sent
// last, so size and position are each emitted only on a change.
void AppShell::window_configured() {
  if (!window_) return;
  int scale = gtk_widget_get_scale_factor(window_);
  int w, h, x, y;
  gtk_window_get_size(GTK_WINDOW(window_), &w, &h);
  gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
  if (w != last_width_ || h != last_height_) {
    last_width_ = w;
    last_height_ = h;
    // GTK reports logical units and the page receives device pixels: at scale 2, a window of 1280
    // by 820 is sent as 2560 by 1640.
    emit("window:resized", window_state_payload(w * scale, h * scale, "width", "height"));
  }
  if (x != last_x_ || y != last_y_) {
    last_x_ = x;
    last_y_ = y;
    emit("window:moved", window_state_payload(x * scale, y * scale, "x", "y"));
  }
}

// The page decides: it saves, then destroys the window. A page without a dispatcher (not booted,
// or gone) cannot answer, so the window closes at once.
void AppShell::request_close() {
  if (!view_) return;
  static constexpr char kScript[] =
      "typeof window.__velmarDispatch==='function'?(window.__velmarDispatch('window:close-requested',null),true):false";
  webkit_web_view_evaluate_javascript(
      view_, kScript, -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer self) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        // A failed evaluation gives a null value and counts as no answer, so a broken page cannot
        // keep the window open. On true nothing more happens here; the page ends the window later
        // with shell:window_destroy.
        bool page_answers = value && jsc_value_to_boolean(value);
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
        if (!page_answers) static_cast<AppShell*>(self)->destroy_window();
      },
      this);
}

void AppShell::destroy_window() {
  // The test makes a repeated call harmless, as the "destroy" handler has cleared window_ by then.
  if (window_) gtk_widget_destroy(window_);
}

gboolean AppShell::on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                     gpointer self) {
  static_cast<AppShell*>(self)->handle_message(message, reply);
  // Tells WebKit that the reply is taken care of, even if it is sent only later.
  return TRUE;
}

void AppShell::handle_message(JSCValue* message, WebKitScriptMessageReply* reply) {
  // Shared, because std::function needs a callable that can be copied and PendingReply cannot be.
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
  Reply answer = [this, pending](app::CommandResult result) {
    // The capture runs encode_answer on the thread that delivers the result; only the finished
    // text moves to the main thread.
    on_main([this, pending, encoded = encode_answer(result)]() mutable {
      if (encoded.ok && encoded.text.size() >= kFetchedAnswerBytes) {
        // An answer of 65,536 bytes or more stays in the exchange, and the page gets a small
        // object with what keep_answer returns, to fetch the text by. The size test and the move
        // happen on the main thread, where uploads are taken and exchange requests are served too.
        encoded.text = core::dump_compact(json{{"__velmarAnswer", exchange_.keep_answer(std::move(encoded.text))}});
      }
      pending->send(std::move(encoded));
    });
  };
  // The callback lets the parser collect a body that the page uploaded beforehand and names by id
  // in the message.
  auto request = read_page_message(message, [this](std::string_view id) { return exchange_.take_upload(id); });
  if (!request) {
    answer(std::unexpected(request.error()));
    return;
  }
  // Commands with this prefix are about the window and run right here. The others go to the
  // router, which takes over the arguments and the bytes.
  if (request->cmd.starts_with("shell:")) {
    shell_command(request->cmd, request->args, std::move(answer));
  } else {
    router_->dispatch(request->cmd, std::move(request->args), std::move(request->bytes), std::move(answer));
  }
}

// Must give one answer for each command. Branches that answer themselves or hand `reply` on return
// early, and the rest fall through to the null answer at the end.
void AppShell::shell_command(std::string_view name, const json& args, Reply reply) {
  GtkWindow* window = GTK_WINDOW(window_);
  if (name == "shell:window_minimize") {
    gtk_window_iconify(window);
  } else if (name == "shell:window_toggle_maximize") {
    if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);
    else gtk_window_maximize(window);
  } else if (name == "shell:window_close") {
    request_close();
  } else if (name == "shell:window_destroy") {
    reply(json(nullptr));
    // After the answer is on its way.
    g_idle_add(
        [](gpointer self) -> gboolean {
          static_cast<AppShell*>(self)->destroy_window();
          return G_SOURCE_REMOVE;
        },
        this);
    return;
  } else if (name == "shell:window_is_maximized") {
    // gboolean is an integer; the cast makes the page receive true or false instead of 1 or 0.
    reply(json(static_cast<bool>(gtk_window_is_maximized(window))));
    return;
  } else if (name == "shell:window_start_drag") {
    // The command arrives as a message without a GDK event, so the pointer's position and buttons
    // are read from the device itself.
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(window_)));
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    GdkModifierType buttons{};
    gdk_device_get_state(pointer, gtk_widget_get_window(window_), nullptr, &buttons);
    // A move asked for after the button was let go would leave the window manager moving the window
    // until the next click, which it then keeps for itself (the second press of a double click).
    if (buttons & GDK_BUTTON1_MASK) gtk_window_begin_move_drag(window, 1, x, y, GDK_CURRENT_TIME);
  } else if (name == "shell:dialog_open" || name == "shell:dialog_save") {
    open_dialog(args, name == "shell:dialog_save", std::move(reply));
    return;
  } else if (name == "shell:page_rendered") {
    if (!rendered_reported_ && options_.report_startup) report_painted();
    // Set even when reporting is off, so a page that is reloaded does not report a second first
    // paint.
    rendered_reported_ = true;
  } else {
    reply(std::unexpected("Command " + std::string(name) + " not found"));
    return;
  }
  reply(json(nullptr));
}

// Shows the chooser and returns at once; `reply` is called from the "response" handler. Options
// that cannot be decoded are answered with the error and no dialog appears.
void AppShell::open_dialog(const json& args, bool save, Reply reply) {
  auto options = platform::decode_dialog_options(args, save ? "shell:dialog_save" : "shell:dialog_open");
  if (!options) {
    reply(std::unexpected(options.error()));
    return;
  }
  // Saving wins over `directory`, which matters only when opening.
  GtkFileChooserAction action = save                 ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : options->directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                     : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(options->title ? options->title->c_str() : nullptr,
                                                             GTK_WINDOW(window_), action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // GTK does not allow multiple selection in a save dialog, so the option is dropped there.
  bool multiple = !save && options->multiple;
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  for (const auto& f : options->filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, platform::extension_glob(ext).c_str());
    // The chooser takes over the new filter's floating reference, so there is nothing to release
    // here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
  if (options->defaultPath && !options->defaultPath->empty()) {
    fs::path start(*options->defaultPath);
    std::error_code ec;
    // A folder is simply opened. For /tmp/notes.md the dialog starts in /tmp; saving proposes the
    // name notes.md even if no such file exists, while opening selects the file only if it does.
    if (fs::is_directory(start, ec)) {
      gtk_file_chooser_set_current_folder(chooser, start.c_str());
    } else {
      if (fs::is_directory(start.parent_path(), ec)) gtk_file_chooser_set_current_folder(chooser, start.parent_path().c_str());
      if (save) gtk_file_chooser_set_current_name(chooser, start.filename().c_str());
      else if (fs::exists(start, ec)) gtk_file_chooser_set_filename(chooser, start.c_str());
    }
  }

  // Carries what the handler needs beyond this function's return. It belongs to the signal
  // connection, whose destroy callback deletes it.
  struct Call {
    Reply reply;
    bool multiple;
  };
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
        auto* call = static_cast<Call*>(data);
        // Stays null when the user cancels. Accepting gives an array of paths if several were
        // allowed, even for a single file, and otherwise one string.
        json result = nullptr;
        if (response == GTK_RESPONSE_ACCEPT) {
          if (call->multiple) {
            result = json::array();
            GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
            for (GSList* it = files; it; it = it->next) result.push_back(core::display_path(static_cast<char*>(it->data)));
            g_slist_free_full(files, g_free);
          } else if (char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
            result = core::display_path(file);
            g_free(file);
          }
        }
        // Moved out before the dialog is given up, because the Call that holds it goes with the
        // dialog.
        Reply reply = std::move(call->reply);
        g_object_unref(d);  // frees `call`
        reply(std::move(result));
      }),
      new Call{std::move(reply), multiple}, [](gpointer data, GClosure*) { delete static_cast<Call*>(data); },
      GConnectFlags(0));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// Tries three sources in turn: the exchange for large bodies, files in the resource folder, then
// the assets built into the program. Each path finishes the request exactly once, with a response
// or an error.
void AppShell::on_page_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<AppShell*>(data);
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  // The closing slash matters: without it, a longer host name that begins with the same letters
  // would match too.
  std::string origin = std::string(platform::kPageOrigin) + "/";
  if (!uri.starts_with(origin)) {
    fail_request(request, G_IO_ERROR_NOT_FOUND, "not found");
    return;
  }
  // Compared while still percent-encoded. From here serve() is responsible for finishing the
  // request.
  if (std::string_view raw = webkit_uri_scheme_request_get_path(request); raw.starts_with(kExchangePrefix)) {
    self->exchange_.serve(request, raw);
    return;
  }
  // Turns "/a%20b" into "/a b". A malformed escape yields null, which becomes an empty path and so
  // the index page.
  char* decoded = g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr);
  std::string path = decoded ? decoded : "";
  g_free(decoded);
  if (path.empty() || path == "/") path = "/index.html";
  if (auto file = platform::disk_resource_path(self->resource_dir_, path)) {
    // Fonts never change while the program runs: the web view may keep them.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Cache-Control", "max-age=31536000, immutable");
    // serve_file takes over the headers whether or not the file can be read.
    serve_file(request, *file, platform::mime_type_for(*file), headers);
    return;
  }
  GBytes* bytes = load_web_asset(path);
  if (!bytes) {
    fail_request(request, G_IO_ERROR_NOT_FOUND, "not found");
    return;
  }
  auto mime = platform::mime_type_for(path);
  if (mime == "text/html") {
    gsize n = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &n));
    // Reads straight from the asset's memory, so `bytes` may be released only after the document
    // has been built.
    std::string document = platform::with_security_policy({data, n});
    if (path == "/index.html" && self->router_) document = platform::with_boot_answers(document, self->boot_answers());
    g_bytes_unref(bytes);
    // g_bytes_new copies the text, so the response does not depend on the local string.
    bytes = g_bytes_new(document.data(), document.size());
  }
  gint64 size = static_cast<gint64>(g_bytes_get_size(bytes));
  // The stream keeps its own reference to the bytes, so ours can be dropped before the response is
  // finished.
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  finish_request(request, stream, size, mime, soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
  g_object_unref(stream);
}

// What the page's boot asks first, answered with the page (see with_boot_answers); a command that
// fails is left out, and the page then asks the host as usual.
std::string AppShell::boot_answers() {
  json answers = json::object();
  for (const char* name : {"get_display_settings", "take_pending_open_file", "get_last_session"}) {
    // Called directly on the main thread while the page request waits, so a slow command here
    // delays the first page. The caller has checked router_.
    if (auto result = router_->call(name, json::object())) answers[name] = std::move(*result);
  }
  return core::dump_compact(answers);
}

void AppShell::on_image_request(WebKitURISchemeRequest* request, gpointer) {
  auto path = platform::local_image_path(webkit_uri_scheme_request_get_uri(request));
  if (!path) {
    fail_request(request, G_IO_ERROR_PERMISSION_DENIED, path.error().c_str());
    return;
  }
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Images come from another origin than the page. The header names the page's origin as the one
  // whose scripts may read them.
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(platform::kPageOrigin).c_str());
  serve_file(request, *path, platform::mime_type_for(*path), headers);
}

// The window only ever shows the embedded page: links and drops never navigate it away.
gboolean AppShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer) {
  // A request for a new window is refused whatever its address.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Other decisions, such as those about responses, are left to WebKit's default.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  std::string_view uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string origin = std::string(platform::kPageOrigin) + "/";
  if (uri.starts_with(origin) || uri == "about:blank") return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Only editing entries survive; the page draws its own menus.
gboolean AppShell::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  static constexpr WebKitContextMenuAction kKept[] = {
      WEBKIT_CONTEXT_MENU_ACTION_COPY,           WEBKIT_CONTEXT_MENU_ACTION_CUT,
      WEBKIT_CONTEXT_MENU_ACTION_PASTE,          WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
      WEBKIT_CONTEXT_MENU_ACTION_DELETE,         WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
      WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,
      WEBKIT_CONTEXT_MENU_ACTION_UNICODE,        WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI,
  };
  // Removing an entry changes the menu's own list, so the loop walks a copy. The copy is shallow:
  // the items still belong to the menu, and only the list cells are freed.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* it = items; it; it = it->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(it->data);
    // Separators and custom entries have no stock action from the list above, so they are removed
    // as well.
    auto action = webkit_context_menu_item_get_stock_action(item);
    bool keep = std::ranges::find(kKept, action) != std::end(kKept);
    if (!keep) webkit_context_menu_remove(menu, item);
  }
  g_list_free(items);
  // TRUE suppresses the menu, so that no empty popup appears when nothing was kept.
  return webkit_context_menu_get_n_items(menu) == 0;
}

void AppShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "velmar");
  webkit_application_info_set_version(info, 1, 6, 5);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) -> WebKitWebView* {
                     // The driver is given the existing view instead of a new one. That works
                     // because the view was constructed with "is-controlled-by-automation" set
                     // under the same option.
                     return static_cast<AppShell*>(self)->view_;
                   }),
                   self);
}

}  // namespace velmar::shell

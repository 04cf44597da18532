#pragma once
// The desktop shell on GTK 3 + WebKitGTK: one window whose whole surface is the embedded page,
// the page's schemes, the command channel and the event channel.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "app/event_sink.h"
#include "app/router.h"
#include "core/json.h"
#include "platform/linux/shell/page_exchange.h"

namespace velmar::shell {

struct ShellOptions {
  bool automation = false;      // started by WebKitWebDriver: the main view is the automation target
  bool report_startup = false;  // print start-up milestones on standard output (benchmarks)
};

class AppShell final : public app::EventSink {
 public:
  explicit AppShell(ShellOptions options);
  ~AppShell() override;
  AppShell(const AppShell&) = delete;
  AppShell& operator=(const AppShell&) = delete;

  // Delivered to the page on the main thread, in the order emitted.
  void emit(std::string_view event, const core::json& payload) override;

  // Creates the window on the embedded page and runs until the window is destroyed.
  void run(app::Router& router);
  // Shows, un-minimises and focuses the window (a second launch).
  void present();

  // Runs `fn` on the main thread: at once when called there, else queued.
  void on_main(std::function<void()> fn);

  using Reply = std::function<void(app::CommandResult)>;

 private:
  void create_window();
  void handle_message(JSCValue* message, WebKitScriptMessageReply* reply);
  void shell_command(std::string_view name, const core::json& args, Reply reply);
  void request_close();
  void destroy_window();
  void open_dialog(const core::json& args, bool save, Reply reply);
  void window_configured();
  void report(std::string_view milestone, std::uint64_t stamp_nanos = 0);
  void report_painted();
  std::string boot_answers();

  static gboolean on_script_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer);
  static void on_page_request(WebKitURISchemeRequest*, gpointer);
  static void on_image_request(WebKitURISchemeRequest*, gpointer);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession*, gpointer);

  ShellOptions options_;
  std::thread::id main_thread_;
  app::Router* router_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  PageExchange exchange_;
  int last_width_ = -1, last_height_ = -1, last_x_ = -1, last_y_ = -1;
  bool rendered_reported_ = false;
  std::string resource_dir_;  // where the fonts and the licence list are read from
};

}  // namespace velmar::shell

// Process entry of the desktop application: single instance, pending file, then the window.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "app/pending_open.h"
#include "config/config_store.h"
#include "core/app_identity.h"
#include "platform/app_install.h"
#include "platform/linux/shell/app_shell.h"
#include "platform/linux/shell/gtk_clipboard.h"
#include "platform/single_instance.h"

namespace {

std::string current_dir() {
  std::vector<char> buf(4096);
  return getcwd(buf.data(), buf.size()) ? std::string(buf.data()) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velmar;
  std::vector<std::string> args(argv, argv + argc);
  shell::ShellOptions options;
  // Given by the WebDriver session that starts the program (as MiniBrowser takes it); only then
  // may the window be remote-controlled.
  options.automation = std::erase(args, std::string("--automation")) > 0;
  // Benchmarks read the start-up milestones from standard output.
  const char* report = std::getenv("VELMAR_REPORT_STARTUP");
  options.report_startup = report && std::string(report) == "1";

  std::string cwd = current_dir();
  // The running instance is the one that holds the configuration's lock; a later start hands over
  // to it. Without a folder for the configuration nothing can be written there, and we run alone.
  std::unique_ptr<platform::RunningInstance> instance;
  std::error_code ec;
  auto lock_dir = config::app_data_dir();
  if (lock_dir) std::filesystem::create_directories(*lock_dir, ec);
  if (!lock_dir || ec) {
    std::fprintf(stderr, "velmar: no configuration folder, running without single-instance hand-over\n");
  } else {
    auto claim = platform::claim_instance(*lock_dir, platform::socket_dir_candidates(), {args, cwd});
    if (!claim && claim.error().other_instance) {
      // Two instances would write the same configuration and documents: never start a second one.
      std::fprintf(stderr, "velmar: %s; not starting a second instance\n", claim.error().reason.c_str());
      return 1;
    }
    if (!claim) {
      std::fprintf(stderr, "velmar: running without single-instance hand-over: %s\n", claim.error().reason.c_str());
    } else if (!*claim) {
      return 0;  // the running instance has the arguments now
    } else {
      instance = std::move(*claim);
      if (!instance->has_channel()) {
        std::fprintf(stderr,
                     "velmar: no single-instance channel (%s); the configuration stays locked by this process, so a "
                     "second start will not run beside it\n",
                     instance->channel_problem().c_str());
      }
    }
  }

  // The window's class and icon carry the application id, so docks match the window to the
  // desktop entry and show its icon.
  const std::string app_id(core::kAppId);
  g_set_prgname(app_id.c_str());
  g_set_application_name("velmar");  // untitled windows (the file dialogs) keep the program's plain name
  gdk_set_program_class(app_id.c_str());  // before the display opens, so its leader window has it too
  // The web process paints its tiles on its main thread: a painting thread of its own holds a second
  // GL context with its textures and caches, about 50 MiB with a long document open (bench/NOTES.md).
  // A value the user set stays.
  g_setenv("WEBKIT_SKIA_GPU_PAINTING_THREADS", "0", FALSE);
  // glibc raises its mmap threshold after each large block it frees (up to 32 MiB), after which the
  // web process's parse and tile buffers stay in its heap once freed; a fixed threshold returns them
  // (about 12 MiB with a long document open). Read by glibc when a child starts; a user's value stays.
  g_setenv("MALLOC_MMAP_THRESHOLD_", "131072", FALSE);
  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("velmar: cannot open the display\n", stderr);
    return 1;
  }
  gdk_set_program_class(app_id.c_str());  // GTK derives a capitalised class while opening the display
  gtk_window_set_default_icon_name(app_id.c_str());

  // This version has started: the per-user versions it replaced may go.
  if (auto root = platform::user_install_root(); root) {
    if (auto program = platform::running_program()) platform::remove_superseded_versions(*root, *program);
  }

  shell::AppShell shell(options);
  app::PendingOpenSlot pending;
  if (auto file = app::pending_file_from_argv(args, cwd)) pending.put(std::move(*file));
  shell::GtkRichClipboard clipboard([&shell](std::function<void()> fn) { shell.on_main(std::move(fn)); });
  app::HostContext context{shell, pending, &clipboard};
  auto router = std::make_unique<app::Router>();
  app::register_all_commands(*router, context);

  if (instance) {
    instance->start([&shell, &pending](platform::Handover h) {
      shell.on_main([&shell, &pending, h = std::move(h)] {
        if (auto file = app::pending_file_from_argv(h.argv, h.cwd)) {
          pending.put(std::move(*file));
          shell.emit("open-file-requested", nullptr);
        }
        shell.present();
      });
    });
  }
  shell.run(*router);
  router.reset();    // the commands the page sent last (a save among them) finish while the lock is held
  instance.reset();  // no hand-over may reach the shell once it is gone
  return 0;
}

#pragma once
// The clipboard on GTK: the program owns the selection and hands its content to each program that
// pastes, for as long as nothing else is copied.
#include <functional>

#include "platform/clipboard.h"

namespace velmar::shell {

class GtkRichClipboard final : public platform::Clipboard {
 public:
  using RunOnMain = std::function<void(std::function<void()>)>;
  // GTK may only be touched on the main thread: `on_main` takes the work there.
  explicit GtkRichClipboard(RunOnMain on_main) : on_main_(std::move(on_main)) {}
  std::expected<void, std::string> write(platform::ClipboardContent content) override;

 private:
  RunOnMain on_main_;
};

}  // namespace velmar::shell

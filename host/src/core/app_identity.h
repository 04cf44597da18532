#pragma once
// Who the program is to the desktop: one reverse-DNS id names the desktop entry, the window class,
// the icons, the AppStream component and the single-instance channel.
#include <string_view>

namespace velmar::core {

inline constexpr std::string_view kAppId = "app.velmar.Velmar";
inline constexpr std::string_view kAppVersion = "1.6.5";

}  // namespace velmar::core

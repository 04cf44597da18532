#pragma once
// The rule for new file, folder and vault-folder names. Reserved device names are refused on
// every platform because vaults move between machines.
#include <optional>
#include <string>
#include <string_view>

namespace velmar::vault {

// nullopt when the name may be used; otherwise "invalid name" or "reserved name".
std::optional<std::string> check_new_name(std::string_view name);

// Full Unicode lower-casing of UTF-8 text (invalid sequences become U+FFFD first).
std::string lower_case(std::string_view text);

}  // namespace velmar::vault

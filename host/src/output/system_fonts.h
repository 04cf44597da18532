#pragma once
// The installed font families, one name each, for the page's font pickers.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::output {

struct LocalizedName {
  std::string lang;  // as the font system names languages: "en", "zh-cn"
  std::string name;
};

// A family's name for this user: the one in `user_lang`, else the English one, else the first.
// Languages compare without regard to case, "_" and "-" alike; a user language with a territory
// ("zh-cn") also takes a name given for the bare language ("zh").
std::string pick_family_name(const std::vector<LocalizedName>& names, std::string_view user_lang);

// Every family of the system's font collection, sorted by UTF-8 bytes, without duplicates.
// Error: "font enumeration task failed".
std::expected<std::vector<std::string>, std::string> list_system_fonts();

}  // namespace velmar::output

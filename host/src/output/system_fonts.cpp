/*
 * Reduces what fontconfig knows about installed fonts to one display name per font pattern,
 * collected in an ordered set that sorts them and merges duplicates. The language comes from
 * fontconfig's own defaults, and pick_family_name chooses among a pattern's localized names. One
 * chosen name that is not valid UTF-8 fails the whole listing.
 */
#include "output/system_fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "core/paths.h"

namespace velmar::output {

namespace {

// "zh_CN" becomes "zh-cn". The cast to unsigned char matters because tolower is undefined for
// negative values.
std::string normalized_lang(std::string_view lang) {
  std::string out(lang);
  for (auto& c : out) c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

const std::string kFailed = "font enumeration task failed";

}  // namespace

std::string pick_family_name(const std::vector<LocalizedName>& names, std::string_view user_lang) {
  if (names.empty()) return {};
  auto find = [&](std::string_view lang) -> const LocalizedName* {
    for (const auto& n : names) {
      if (normalized_lang(n.lang) == lang) return &n;
    }
    return nullptr;
  };
  std::string user = normalized_lang(user_lang);
  // For "pt_BR" the order is "pt-br", "pt", "en-us", "en", then the first name; a name tagged
  // "pt-pt" is not matched by "pt".
  const LocalizedName* pick = user.empty() ? nullptr : find(user);
  if (!pick && user.find('-') != std::string::npos) pick = find(user.substr(0, user.find('-')));
  if (!pick) pick = find("en-us");
  if (!pick) pick = find("en");
  return pick ? pick->name : names.front().name;
}

std::expected<std::vector<std::string>, std::string> list_system_fonts() {
  // The font system is set up once per process; each call reads the collection afresh.
  static std::once_flag once;
  static bool ready = false;
  // A failed setup is not retried: `ready` stays false and every later call returns the error.
  std::call_once(once, [] { ready = FcInit() == FcTrue; });
  if (!ready) return std::unexpected(kFailed);

  std::string user_lang;
  if (FcStrSet* langs = FcGetDefaultLangs()) {
    if (FcStrList* it = FcStrListCreate(langs)) {
      if (const FcChar8* first = FcStrListNext(it)) user_lang = reinterpret_cast<const char*>(first);
      FcStrListDone(it);
    }
    FcStrSetDestroy(langs);
  }

  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr);
  FcFontSet* set = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  if (!set) return std::unexpected(kFailed);

  std::set<std::string> families;
  bool valid = true;
  for (int i = 0; i < set->nfont && valid; ++i) {
    std::vector<LocalizedName> names;
    FcChar8* family = nullptr;
    // Entry k of the language list belongs to name k. A name without a language keeps an empty tag
    // and can still be chosen as the first name.
    for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k) {
      FcChar8* lang = nullptr;
      std::string lang_text;
      if (FcPatternGetString(set->fonts[i], FC_FAMILYLANG, k, &lang) == FcResultMatch) {
        lang_text = reinterpret_cast<const char*>(lang);
      }
      names.push_back({lang_text, reinterpret_cast<const char*>(family)});
    }
    if (names.empty()) continue;  // a family without a readable name is left out
    std::string name = pick_family_name(names, user_lang);
    // Ends the loop instead of returning, so that the font set is still destroyed below.
    if (!core::is_valid_utf8(name)) valid = false;
    else if (!name.empty()) families.insert(std::move(name));
  }
  FcFontSetDestroy(set);
  if (!valid) return std::unexpected(kFailed);
  return std::vector<std::string>(families.begin(), families.end());
}

}  // namespace velmar::output

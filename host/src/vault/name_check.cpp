/*
 * Decides whether a name may be given to a new entry, and lower-cases text for callers such as the
 * tree's sorting, without touching the disk.
 */
#include "vault/name_check.h"

#include <glib.h>

#include <algorithm>
#include <array>

#include "core/paths.h"

namespace velmar::vault {

namespace {
bool is_reserved_device_name(std::string_view upper) {
  static constexpr std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
  for (auto n : plain) {
    if (upper == n) return true;
  }
  if (upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT"))) {
    return upper[3] >= '1' && upper[3] <= '9';
  }
  return false;
}
}  // namespace

std::optional<std::string> check_new_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return "invalid name";
  // The explicit length 4 keeps the NUL in the set; a view built from the bare literal would end
  // before it.
  if (name.find_first_of(std::string_view("/\\,\0", 4)) != std::string_view::npos) return "invalid name";
  // The stem ends at the first dot, so "con.tar.md" is tested as "CON" and refused, while ".md"
  // has an empty stem and passes.
  auto stem = name.substr(0, name.find('.'));
  gchar* upper = g_utf8_strup(stem.data(), static_cast<gssize>(stem.size()));
  bool reserved = upper && is_reserved_device_name(upper);
  g_free(upper);
  if (reserved) return "reserved name";
  return std::nullopt;
}

std::string lower_case(std::string_view text) {
  // Plain ASCII, the common case for file names, needs no Unicode tables.
  if (std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out(text);
    for (char& c : out) c = g_ascii_tolower(c);
    return out;
  }
  std::string valid = core::utf8_lossy(text);
  gchar* lower = g_utf8_strdown(valid.data(), static_cast<gssize>(valid.size()));
  // Falls back to the repaired, unlowered text when GLib gives no result.
  std::string out = lower ? lower : valid;
  g_free(lower);
  return out;
}

}  // namespace velmar::vault

#pragma once
// Vault replace: every match in every Markdown file, replaced through a template.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "search/pattern.h"

namespace velmar::search {

// A replacement template: $1 or ${1} for a group by number, $name or ${name} by name (the longest
// run of letters, digits and underscores), $0 for the whole match, $$ for a dollar sign. A dollar
// sign without a valid name stays as it is; a group that does not exist or did not take part
// gives empty text.
class ReplacementTemplate {
 public:
  ReplacementTemplate(std::string_view text, const RE2& re);
  // Groups to ask the engine for: one more than the highest group referenced, at least one.
  int groups_needed() const { return groups_needed_; }
  void expand(const re2::StringPiece* groups, std::string& out) const;

 private:
  struct Piece {
    std::string literal;
    int group = -1;  // -1: literal only; otherwise a group index, which may not exist
  };
  std::vector<Piece> pieces_;
  int groups_needed_ = 1;
};

// Replaces every match in `text` into `out`; false (and `out` untouched) when nothing matched.
bool replace_all(const Pattern& pattern, const ReplacementTemplate& tmpl, std::string_view text, std::string& out);

// The whole command: rewrites every Markdown file with a match and gives how many were written.
// Errors: the engine's message, "invalid vault", "write failed" (at the first failing file).
std::expected<std::uint32_t, std::string> replace_in_vault(const std::string& vault_root, std::string_view query,
                                                           std::string_view replacement, bool case_sensitive,
                                                           bool regex);

}  // namespace velmar::search

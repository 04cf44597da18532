#pragma once
// Vault search: every line of every Markdown file that matches, with match offsets in UTF-16
// code units. Answers can be very large, so hits are kept as views into reused buffers and written
// straight out as JSON text.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "search/pattern.h"
#include "search/search_tickets.h"

namespace velmar::search {

struct HitRange {
  std::uint32_t start;
  std::uint32_t end;
};

struct LineHitView {
  std::uint64_t line_num;
  std::string_view line_text;
  std::uint32_t first_range;  // index into the file's ranges
  std::uint32_t range_count;
};

// Finds the matching lines of one file's text. Clears and fills `lines` and `ranges`; gives false
// (and no hits) when the text is not UTF-8.
struct FileMatches {
  std::vector<LineHitView> lines;
  std::vector<HitRange> ranges;
};
bool search_text(const Pattern& pattern, std::string_view text, FileMatches& out);

// The whole command: pattern, root, walk, search. Gives the answer as compact JSON text, written
// without building a tree of values first: an array of
// {"file","hits":[{"line_num","line_text","ranges":[{"start","end"}]}]} with files in walk order,
// byte for byte what core::dump_compact writes for the same value. Files are read and searched on a
// few threads; the answer does not depend on how many.
// Stops early once `cancelled` (when given) is set, answering kSearchCancelled.
// Errors: the engine's message, "invalid vault", "search cancelled".
inline constexpr std::string_view kSearchCancelled = "search cancelled";
std::expected<std::string, std::string> search_vault(const std::string& vault_root, std::string_view query,
                                                     bool case_sensitive, bool regex,
                                                     const CancelFlag* cancelled = nullptr);

}  // namespace velmar::search

#pragma once
// Vault search: every line of every Markdown file that matches, with match offsets in UTF-16
// code units. Answers can be very large, so hits are handed to a sink file by file as views into
// reused buffers instead of being copied.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "search/pattern.h"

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

// Receives each file that has hits, in walk order. The views are valid only during the call.
class HitSink {
 public:
  virtual ~HitSink() = default;
  virtual void file(std::string_view relative_path, std::span<const LineHitView> lines,
                    std::span<const HitRange> ranges) = 0;
};

// Finds the matching lines of one file's text. Clears and fills `lines` and `ranges`; gives false
// (and no hits) when the text is binary or not UTF-8.
struct FileMatches {
  std::vector<LineHitView> lines;
  std::vector<HitRange> ranges;
};
bool search_text(const Pattern& pattern, std::string_view text, FileMatches& out);

// The whole command: pattern, root, walk, search. Errors: the engine's message, "invalid vault".
std::expected<void, std::string> search_vault(const std::string& vault_root, std::string_view query,
                                              bool case_sensitive, bool regex, HitSink& sink);

// Writes the answer as compact JSON text, without building a tree of values first: an array of
// {"file","hits":[{"line_num","line_text","ranges":[{"start","end"}]}]}, byte for byte what
// core::dump_compact writes for the same value.
class JsonHitWriter : public HitSink {
 public:
  JsonHitWriter();
  void file(std::string_view relative_path, std::span<const LineHitView> lines,
            std::span<const HitRange> ranges) override;
  // Closes the array and hands over the text.
  std::string finish();

 private:
  std::string out_;
  bool first_ = true;
};

}  // namespace velmar::search

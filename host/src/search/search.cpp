#include "search/search.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#include "core/json.h"
#include "core/paths.h"
#include "search/walk.h"

namespace velmar::search {

namespace {

// UTF-16 code units in a stretch of valid UTF-8: one per lead byte, two for four-byte sequences.
std::uint32_t utf16_units(const char* p, std::size_t n) {
  std::uint32_t units = 0;
  for (std::size_t i = 0; i < n; ++i) {
    auto b = static_cast<unsigned char>(p[i]);
    units += ((b & 0xC0) != 0x80) + (b >= 0xF0);
  }
  return units;
}

// Searches one line on its own and records its hits. Gives true when the line matched.
bool search_line(const RE2& re, std::uint64_t line_num, std::string_view line, FileMatches& out) {
  const auto first = static_cast<std::uint32_t>(out.ranges.size());
  std::size_t byte_cursor = 0;
  std::uint32_t unit_cursor = 0;
  auto units_at = [&](std::size_t byte_pos) {
    unit_cursor += utf16_units(line.data() + byte_cursor, byte_pos - byte_cursor);
    byte_cursor = byte_pos;
    return unit_cursor;
  };
  re2::StringPiece match;
  for_each_match(re, line, &match, 1, [&](const re2::StringPiece* groups) {
    auto start = static_cast<std::size_t>(groups[0].data() - line.data());
    std::uint32_t s = units_at(start);
    std::uint32_t e = units_at(start + groups[0].size());
    out.ranges.push_back({s, e});
  });
  auto count = static_cast<std::uint32_t>(out.ranges.size()) - first;
  if (count == 0) return false;
  out.lines.push_back({line_num, line, first, count});
  return true;
}

std::string_view without_cr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

bool search_text(const Pattern& pattern, std::string_view text, FileMatches& out) {
  out.lines.clear();
  out.ranges.clear();
  const RE2& re = *pattern.re;
  const char* base = text.data();
  const std::size_t size = text.size();
  std::uint64_t line_num = 1;  // number of the line starting at `pos`
  std::size_t pos = 0;
  bool checked = false;  // the encoding is checked only once the file has a hit: most have none
  auto line_end_from = [&](std::size_t from) {
    const void* nl = std::memchr(base + from, '\n', size - from);
    return nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - base) : size;
  };
  while (pos < size) {
    std::size_t line_start = pos;
    if (pattern.anchor_free) {
      // Jump to the line of the next match in the whole text; lines before it cannot match.
      re2::StringPiece m;
      if (!re.Match(re2::StringPiece(base, size), pos, size, RE2::UNANCHORED, &m, 1)) break;
      auto match_start = static_cast<std::size_t>(m.data() - base);
      line_start = match_start;
      while (line_start > pos && base[line_start - 1] != '\n') --line_start;
      line_num += static_cast<std::uint64_t>(std::count(base + pos, base + line_start, '\n'));
    }
    std::size_t line_end = line_end_from(line_start);
    if (search_line(re, line_num, without_cr(text.substr(line_start, line_end - line_start)), out) && !checked) {
      checked = true;
      if (!is_searchable_text(text)) {
        out.lines.clear();
        out.ranges.clear();
        return false;
      }
    }
    pos = line_end + 1;
    ++line_num;
  }
  return true;
}

namespace {

void put(std::string& out, std::string_view s) { out.append(s); }

// JSON string escaping as nlohmann's compact dump writes it (no ASCII forcing).
void put_json_string(std::string& out, std::string_view s) {
  out.push_back('"');
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    put(out, s.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': put(out, "\\\""); break;
      case '\\': put(out, "\\\\"); break;
      case '\b': put(out, "\\b"); break;
      case '\f': put(out, "\\f"); break;
      case '\n': put(out, "\\n"); break;
      case '\r': put(out, "\\r"); break;
      case '\t': put(out, "\\t"); break;
      default: {
        static constexpr char hex[] = "0123456789abcdef";
        const char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        put(out, std::string_view(esc, 6));
      }
    }
  }
  put(out, s.substr(run));
  out.push_back('"');
}

void put_number(std::string& out, std::uint64_t n) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  put(out, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

// One file's entry of the answer: {"file":...,"hits":[...]}.
void put_file(std::string& out, std::string_view relative_path, const FileMatches& matches) {
  put(out, "{\"file\":");
  put_json_string(out, relative_path);
  put(out, ",\"hits\":[");
  for (std::size_t i = 0; i < matches.lines.size(); ++i) {
    const auto& line = matches.lines[i];
    if (i) out.push_back(',');
    put(out, "{\"line_num\":");
    put_number(out, line.line_num);
    put(out, ",\"line_text\":");
    put_json_string(out, line.line_text);
    put(out, ",\"ranges\":[");
    for (std::uint32_t k = 0; k < line.range_count; ++k) {
      const auto& r = matches.ranges[line.first_range + k];
      put(out, k ? ",{\"start\":" : "{\"start\":");
      put_number(out, r.start);
      put(out, ",\"end\":");
      put_number(out, r.end);
      out.push_back('}');
    }
    put(out, "]}");
  }
  put(out, "]}");
}

// Files are handed out in runs of consecutive files; each run's entries are written into a piece
// of text of their own, and the pieces are joined in walk order as soon as all earlier ones are in.
constexpr std::size_t kFilesPerRun = 16;
constexpr unsigned kMaxThreads = 4;

class ParallelSearch {
 public:
  ParallelSearch(const std::vector<fs::path>& files, std::size_t prefix, std::string& out)
      : files_(files), prefix_(prefix), out_(out), pieces_((files.size() + kFilesPerRun - 1) / kFilesPerRun) {}

  std::size_t runs() const { return pieces_.size(); }

  // Searches runs until none is left or another thread failed.
  void work(const Pattern& pattern) {
    try {
      std::string buffer;
      FileMatches matches;
      std::string piece;
      for (std::size_t run = next_run_++; run < pieces_.size() && !failed_; run = next_run_++) {
        piece.clear();
        const std::size_t end = std::min(files_.size(), (run + 1) * kFilesPerRun);
        for (std::size_t i = run * kFilesPerRun; i < end; ++i) {
          const auto& file = files_[i];
          if (!read_whole_file(file, buffer)) continue;
          if (!search_text(pattern, buffer, matches) || matches.lines.empty()) continue;
          if (!piece.empty()) piece.push_back(',');
          put_file(piece, core::utf8_lossy(std::string_view(file.native()).substr(prefix_)), matches);
        }
        hand_in(run, piece);
      }
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      failed_ = true;
    }
  }

  // Rethrows what a worker thread ran into (running out of memory, say), as a single thread would.
  void rethrow_failure() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  // Joins the run's piece at once when all earlier runs are in (the piece keeps its storage for
  // the next run), otherwise keeps it until they are.
  void hand_in(std::size_t run, std::string& piece) {
    std::lock_guard lock(mutex_);
    if (run == joined_) {
      join(piece);
      ++joined_;
    } else {
      pieces_[run] = std::move(piece);
      done_[run] = true;
    }
    for (; joined_ < pieces_.size() && done_[joined_]; ++joined_) {
      join(pieces_[joined_]);
      std::string().swap(pieces_[joined_]);
    }
  }

  void join(const std::string& piece) {
    if (piece.empty()) return;
    if (out_.size() > 1) out_.push_back(',');
    out_.append(piece);
  }

  const std::vector<fs::path>& files_;
  const std::size_t prefix_;
  std::string& out_;
  std::atomic<std::size_t> next_run_{0};
  std::atomic<bool> failed_{false};
  std::mutex mutex_;
  std::vector<std::string> pieces_;
  std::vector<bool> done_ = std::vector<bool>(pieces_.size());
  std::size_t joined_ = 0;
  std::exception_ptr failure_;
};

}  // namespace

std::expected<std::string, std::string> search_vault(const std::string& vault_root, std::string_view query,
                                                     bool case_sensitive, bool regex) {
  auto pattern = compile_pattern(query, case_sensitive, regex);
  if (!pattern) return std::unexpected(pattern.error());
  auto root = resolve_vault_root(vault_root);
  if (!root) return std::unexpected(root.error());
  const std::size_t prefix = root->native().size() + (root->native().ends_with('/') ? 0 : 1);
  const auto files = collect_markdown_files(*root);
  // Reserving address space costs nothing until pages are touched, and spares a large answer the
  // copies of growing step by step.
  std::string out;
  core::reserve_large_text(out, std::size_t{256} << 20);
  out.push_back('[');
  ParallelSearch search(files, prefix, out);
  const auto threads = std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), kMaxThreads, search.runs()});
  {
    // Each thread gets its own compiled pattern: threads sharing one would contend for its cache.
    std::vector<Pattern> patterns;
    patterns.reserve(threads);  // the threads hold references into it
    std::vector<std::jthread> workers;
    for (std::size_t t = 1; t < threads; ++t) {
      patterns.push_back(*compile_pattern(query, case_sensitive, regex));
      workers.emplace_back([&search, &p = patterns.back()] { search.work(p); });
    }
    search.work(*pattern);
  }
  search.rethrow_failure();
  out.push_back(']');
  return out;
}

}  // namespace velmar::search

#include "search/search.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "core/json.h"
#include "core/paths.h"
#include "search/text_scan.h"
#include "search/walk.h"

namespace velmar::search {

namespace {

// Searches one line on its own and records its hits. Gives true when the line matched.
bool search_line(const RE2& re, std::uint64_t line_num, std::string_view line, FileMatches& out) {
  const auto first = static_cast<std::uint32_t>(out.ranges.size());
  std::size_t byte_cursor = 0;
  std::uint32_t unit_cursor = 0;
  auto units_at = [&](std::size_t byte_pos) {
    unit_cursor += utf16_units(line.substr(byte_cursor, byte_pos - byte_cursor));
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

// Where the text of the line ending at `end` (its line feed, or the end of the text) stops: a
// carriage return belongs to the line ending only directly before a line feed, so a final line
// without one keeps its carriage return.
std::size_t line_text_end(std::string_view text, std::size_t start, std::size_t end) {
  return end - (end < text.size() && end > start && text[end - 1] == '\r');
}

// Every line searched on its own: for patterns with anchors, which mean line edges here.
void search_each_line(const RE2& re, std::string_view text, FileMatches& out) {
  std::uint64_t line_num = 1;
  for (std::size_t pos = 0; pos < text.size(); ++line_num) {
    std::size_t end = std::min(text.find('\n', pos), text.size());
    search_line(re, line_num, text.substr(pos, line_text_end(text, pos, end) - pos), out);
    pos = end + 1;
  }
}

// The line holding a position, and the hits recorded in it so far.
struct Line {
  std::size_t start = 0, end = 0, content_end = 0;  // end: its line feed or the end of the text
  std::uint64_t num = 1;
  bool has_hits = false;
  std::size_t byte_cursor = 0;  // where unit_cursor was counted to
  std::uint32_t unit_cursor = 0;
};

// Searches the whole text at once, so that lines without a match cost no call into the engine.
// A match lying inside one line's text, not empty, is the match a search of that line alone finds
// at the same place (the pattern has no anchors, and a line edge looks the same to \b either way).
// Any other match (empty, or reaching into the line ending) sends its line to search_line.
void search_whole_text(const Pattern& pattern, std::string_view text, FileMatches& out) {
  const char* base = text.data();
  const std::size_t size = text.size();
  Line line;
  bool in_line = false;  // `line` holds a line (false before the first match)
  auto enter_line_of = [&](std::size_t pos) {
    std::size_t start = in_line ? line.end + 1 : 0;
    std::uint64_t num = in_line ? line.num + 1 : 1;
    if (pos > start) {
      const void* nl = memrchr(base + start, '\n', pos - start);
      if (nl) {
        const std::size_t after = static_cast<std::size_t>(static_cast<const char*>(nl) - base) + 1;
        num += count_newlines(text.substr(start, after - start));
        start = after;
      }
    }
    const void* nl = std::memchr(base + pos, '\n', size - pos);
    line = Line{};
    line.start = line.byte_cursor = start;
    line.num = num;
    line.end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - base) : size;
    line.content_end = line_text_end(text, start, line.end);
    in_line = true;
  };
  std::size_t pos = 0;
  re2::StringPiece m;
  while (pos < size) {
    std::size_t s, e;
    if (!pattern.literal.empty()) {
      s = find_literal(text, pattern.literal, pos);
      if (s == std::string_view::npos) break;
      e = s + pattern.literal.size();
    } else {
      std::size_t from = pos, bound = size;
      if (pattern.first_bytes) {
        // Only the rest of the line from a byte a match can begin with: a match found there is
        // what the line searched on its own gives from that place.
        from = find_byte_in_range(text, pattern.first_bytes->first, pattern.first_bytes->second, pos);
        if (from == std::string_view::npos) break;
        const void* nl = std::memchr(base + from, '\n', size - from);
        bound = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - base) : size;
      }
      if (!pattern.re->Match(re2::StringPiece(base, size), from, bound, RE2::UNANCHORED, &m, 1)) {
        if (bound == size) break;
        pos = bound + 1;
        continue;
      }
      s = static_cast<std::size_t>(m.data() - base);
      e = s + m.size();
    }
    if (!in_line || s > line.end) {
      if (s == size && base[size - 1] == '\n') break;  // after the final line feed: no line there
      enter_line_of(s);
    }
    if (s == e || e > line.content_end) {
      // Start the line over on its own.
      if (line.has_hits) {
        out.ranges.resize(out.lines.back().first_range);
        out.lines.pop_back();
      }
      search_line(*pattern.re, line.num, text.substr(line.start, line.content_end - line.start), out);
      pos = line.end + 1;  // the next match lies in a later line
      continue;
    }
    auto units_at = [&](std::size_t byte_pos) {
      line.unit_cursor += utf16_units(text.substr(line.byte_cursor, byte_pos - line.byte_cursor));
      line.byte_cursor = byte_pos;
      return line.unit_cursor;
    };
    const std::uint32_t su = units_at(s);
    const std::uint32_t eu = units_at(e);
    if (!line.has_hits) {
      out.lines.push_back({line.num, text.substr(line.start, line.content_end - line.start),
                           static_cast<std::uint32_t>(out.ranges.size()), 0});
      line.has_hits = true;
    }
    out.ranges.push_back({su, eu});
    ++out.lines.back().range_count;
    pos = e;
  }
}

}  // namespace

bool search_text(const Pattern& pattern, std::string_view text, FileMatches& out) {
  out.lines.clear();
  out.ranges.clear();
  if (pattern.anchor_free) {
    search_whole_text(pattern, text, out);
  } else {
    search_each_line(*pattern.re, text, out);
  }
  // The encoding is checked only for files with a hit: most have none.
  if (!out.lines.empty() && !is_searchable_text(text)) {
    out.lines.clear();
    out.ranges.clear();
    return false;
  }
  return true;
}

namespace {

void put(std::string& out, std::string_view s) { out.append(s); }

// One file's entry of the answer: {"file":...,"hits":[...]}.
void put_file(std::string& out, std::string_view relative_path, const FileMatches& matches) {
  put(out, "{\"file\":");
  append_json_string(out, relative_path);
  put(out, ",\"hits\":[");
  for (std::size_t i = 0; i < matches.lines.size(); ++i) {
    const auto& line = matches.lines[i];
    if (i) out.push_back(',');
    put(out, "{\"line_num\":");
    append_json_number(out, line.line_num);
    put(out, ",\"line_text\":");
    append_json_string(out, line.line_text);
    put(out, ",\"ranges\":[");
    for (std::uint32_t k = 0; k < line.range_count; ++k) {
      const auto& r = matches.ranges[line.first_range + k];
      put(out, k ? ",{\"start\":" : "{\"start\":");
      append_json_number(out, r.start);
      put(out, ",\"end\":");
      append_json_number(out, r.end);
      out.push_back('}');
    }
    put(out, "]}");
  }
  put(out, "]}");
}

// The vault folder, open only for looking files up relative to it; -1 when it cannot be opened.
struct FolderHandle {
  const int fd;
  explicit FolderHandle(const fs::path& folder) : fd(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
  ~FolderHandle() {
    if (fd >= 0) close(fd);
  }
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
};

// Files are handed out in runs of consecutive files as the walk finds them, so that searching
// starts with the first run rather than after the whole walk. Each run's entries are written into
// a piece of text of their own, and the pieces are joined in walk order as soon as all earlier ones
// are in.
constexpr std::size_t kFilesPerRun = 16;
constexpr unsigned kMaxThreads = 4;

class ParallelSearch {
 public:
  // Files are opened relative to `root_fd` (the root folder, or -1 for full paths).
  ParallelSearch(int root_fd, std::size_t prefix, std::string& out, const CancelFlag* cancelled)
      : root_fd_(root_fd), prefix_(prefix), out_(out), cancelled_(cancelled) {}

  // Called by the walking thread only.
  void add_file(const std::string& file) {
    filling_.push_back(file);
    if (filling_.size() == kFilesPerRun) publish();
  }

  // Ends the walk: normally, or because it failed (then the workers stop as well).
  void finish_walk(bool failed) {
    if (!filling_.empty()) publish();
    std::lock_guard lock(mutex_);
    walk_done_ = true;
    failed_ = failed_ || failed;
    ready_.notify_all();
  }

  // Searches runs until the walk is over and none is left, or another thread failed.
  void work(const Pattern& pattern) {
    try {
      std::string buffer;
      FileMatches matches;
      std::string piece;
      while (auto taken = take_run()) {
        auto& [index, run] = *taken;
        piece.clear();
        for (const auto& file : run->files) {
          if (cancelled_ && cancelled_->load(std::memory_order_relaxed)) return stop();
          const bool at_root = root_fd_ >= 0;
          if (!read_whole_file_at(at_root ? root_fd_ : AT_FDCWD, file.c_str() + (at_root ? prefix_ : 0), buffer)) continue;
          if (!search_text(pattern, buffer, matches) || matches.lines.empty()) continue;
          if (!piece.empty()) piece.push_back(',');
          // `/` is the only separator here: a backslash is part of a name and is kept as it is.
          put_file(piece, core::utf8_lossy(std::string_view(file).substr(prefix_)), matches);
        }
        hand_in(index, *run, piece);
      }
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      failed_ = true;
      ready_.notify_all();
    }
  }

  // Rethrows what a worker thread ran into (running out of memory, say), as a single thread would.
  void rethrow_failure() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  struct Run {
    std::vector<std::string> files;
    std::string piece;  // kept until all earlier runs are joined
    bool searched = false;
  };

  // Ends the search early: the other threads stop at their next run.
  void stop() {
    std::lock_guard lock(mutex_);
    failed_ = true;
    ready_.notify_all();
  }

  void publish() {
    std::lock_guard lock(mutex_);
    runs_.push_back({std::move(filling_), {}, false});
    filling_.clear();
    ready_.notify_one();
  }

  // The next run to search (runs never move: a deque keeps its elements in place as it grows).
  std::optional<std::pair<std::size_t, Run*>> take_run() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return failed_ || next_run_ < runs_.size() || walk_done_; });
    if (failed_ || next_run_ == runs_.size()) return std::nullopt;
    const std::size_t index = next_run_++;
    return std::pair{index, &runs_[index]};
  }

  // Joins the run's piece at once when all earlier runs are in (the piece keeps its storage for
  // the next run), otherwise keeps it until they are.
  void hand_in(std::size_t index, Run& run, std::string& piece) {
    std::lock_guard lock(mutex_);
    std::vector<std::string>().swap(run.files);
    if (index == joined_) {
      join(piece);
      ++joined_;
    } else {
      run.piece = std::move(piece);
      run.searched = true;
    }
    for (; joined_ < runs_.size() && runs_[joined_].searched; ++joined_) {
      join(runs_[joined_].piece);
      std::string().swap(runs_[joined_].piece);
    }
  }

  void join(const std::string& piece) {
    if (piece.empty()) return;
    if (out_.size() > 1) out_.push_back(',');
    out_.append(piece);
  }

  const int root_fd_;
  const std::size_t prefix_;
  std::string& out_;
  const CancelFlag* cancelled_;
  std::vector<std::string> filling_;  // the walk's next run
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Run> runs_;
  std::size_t next_run_ = 0;
  std::size_t joined_ = 0;
  bool walk_done_ = false;
  bool failed_ = false;
  std::exception_ptr failure_;
};

}  // namespace

std::expected<std::string, std::string> search_vault(const std::string& vault_root, std::string_view query,
                                                     bool case_sensitive, bool regex, const CancelFlag* cancelled) {
  auto pattern = compile_pattern(query, case_sensitive, regex);
  if (!pattern) return std::unexpected(pattern.error());
  auto root = resolve_vault_root(vault_root);
  if (!root) return std::unexpected(root.error());
  const std::size_t prefix = root->native().size() + (root->native().ends_with('/') ? 0 : 1);
  // Reserving address space costs nothing until pages are touched, and spares a large answer the
  // copies of growing step by step.
  std::string out;
  core::reserve_large_text(out, std::size_t{256} << 20);
  out.push_back('[');
  const FolderHandle root_folder(*root);
  ParallelSearch search(root_folder.fd, prefix, out, cancelled);
  // This thread walks while the others search, then searches too.
  const std::size_t workers_wanted = std::min(std::max(1u, std::thread::hardware_concurrency()), kMaxThreads) - 1;
  {
    // Each thread gets its own compiled pattern: threads sharing one would contend for its cache.
    std::vector<Pattern> patterns;
    patterns.reserve(std::max<std::size_t>(workers_wanted, 1));  // the threads hold references into it
    std::vector<std::jthread> workers;
    for (std::size_t t = 0; t < workers_wanted; ++t) {
      patterns.push_back(*compile_pattern(query, case_sensitive, regex));
      workers.emplace_back([&search, &p = patterns.back()] { search.work(p); });
    }
    try {
      for_each_markdown_file(*root, [&search](const std::string& file) { search.add_file(file); }, cancelled);
    } catch (...) {
      search.finish_walk(true);
      throw;  // after the workers are joined, leaving this block
    }
    search.finish_walk(false);
    search.work(*pattern);
  }
  search.rethrow_failure();
  if (cancelled && cancelled->load()) return std::unexpected(std::string(kSearchCancelled));
  out.push_back(']');
  return out;
}

}  // namespace velmar::search

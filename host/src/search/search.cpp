#include "search/search.h"

#include <algorithm>
#include <charconv>
#include <cstring>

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

std::expected<void, std::string> search_vault(const std::string& vault_root, std::string_view query,
                                              bool case_sensitive, bool regex, HitSink& sink) {
  auto pattern = compile_pattern(query, case_sensitive, regex);
  if (!pattern) return std::unexpected(pattern.error());
  auto root = resolve_vault_root(vault_root);
  if (!root) return std::unexpected(root.error());
  const std::size_t prefix = root->native().size() + (root->native().ends_with('/') ? 0 : 1);
  std::string buffer;
  FileMatches matches;
  for (const auto& file : collect_markdown_files(*root)) {
    if (!read_whole_file(file, buffer)) continue;
    if (!search_text(*pattern, buffer, matches) || matches.lines.empty()) continue;
    std::string_view relative = std::string_view(file.native()).substr(prefix);
    sink.file(core::utf8_lossy(relative), matches.lines, matches.ranges);
  }
  return {};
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

}  // namespace

// Reserving address space costs nothing until pages are touched, and spares a large answer the
// copies of growing step by step.
JsonHitWriter::JsonHitWriter() {
  core::reserve_large_text(out_, std::size_t{256} << 20);
  out_.push_back('[');
}

void JsonHitWriter::file(std::string_view relative_path, std::span<const LineHitView> lines,
                         std::span<const HitRange> ranges) {
  if (!first_) out_.push_back(',');
  first_ = false;
  put(out_, "{\"file\":");
  put_json_string(out_, relative_path);
  put(out_, ",\"hits\":[");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    if (i) out_.push_back(',');
    put(out_, "{\"line_num\":");
    put_number(out_, line.line_num);
    put(out_, ",\"line_text\":");
    put_json_string(out_, line.line_text);
    put(out_, ",\"ranges\":[");
    for (std::uint32_t k = 0; k < line.range_count; ++k) {
      const auto& r = ranges[line.first_range + k];
      put(out_, k ? ",{\"start\":" : "{\"start\":");
      put_number(out_, r.start);
      put(out_, ",\"end\":");
      put_number(out_, r.end);
      out_.push_back('}');
    }
    put(out_, "]}");
  }
  put(out_, "]}");
}

std::string JsonHitWriter::finish() {
  out_.push_back(']');
  return std::move(out_);
}

}  // namespace velmar::search

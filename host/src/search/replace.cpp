#include "search/replace.h"

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

#include "core/paths.h"
#include "search/text_scan.h"
#include "search/walk.h"
#include "vault/vault_dir.h"

namespace velmar::search {

namespace {

constexpr unsigned kReplaceWriters = 32;

bool is_name_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// A group number as an unsigned integer parse reads it ("+1" and "01" included), or -1.
long long parse_group_number(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return -1;
  unsigned long long n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    if (n > (std::numeric_limits<unsigned long long>::max() - 9) / 10) return -1;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n > static_cast<unsigned long long>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                               : static_cast<long long>(n);
}

}  // namespace

ReplacementTemplate::ReplacementTemplate(std::string_view text, const RE2& re) {
  const int group_count = re.NumberOfCapturingGroups() + 1;
  const auto& names = re.NamedCapturingGroups();
  Piece current;
  auto add_group = [&](std::string_view name) {
    long long number = parse_group_number(name);
    int index = group_count;  // stands for "no such group"
    if (number >= 0) {
      if (number < group_count) index = static_cast<int>(number);
    } else if (auto it = names.find(std::string(name)); it != names.end()) {
      index = it->second;
    }
    if (index >= group_count) return;  // gives empty text
    current.group = index;
    groups_needed_ = std::max(groups_needed_, index + 1);
    pieces_.push_back(std::move(current));
    current = Piece{};
  };
  std::size_t i = 0;
  while (i < text.size()) {
    auto dollar = text.find('$', i);
    if (dollar == std::string_view::npos) {
      current.literal.append(text.substr(i));
      break;
    }
    current.literal.append(text.substr(i, dollar - i));
    std::size_t next = dollar + 1;
    if (next < text.size() && text[next] == '$') {
      current.literal += '$';
      i = next + 1;
      continue;
    }
    if (next < text.size() && text[next] == '{') {
      auto close = text.find('}', next + 1);
      if (close != std::string_view::npos) {
        add_group(text.substr(next + 1, close - next - 1));
        i = close + 1;
        continue;
      }
    } else {
      std::size_t end = next;
      while (end < text.size() && is_name_char(text[end])) ++end;
      if (end > next) {
        add_group(text.substr(next, end - next));
        i = end;
        continue;
      }
    }
    current.literal += '$';  // no valid name follows: the dollar sign stands for itself
    i = next;
  }
  if (!current.literal.empty()) pieces_.push_back(std::move(current));
}

void ReplacementTemplate::expand(const re2::StringPiece* groups, std::string& out) const {
  for (const auto& piece : pieces_) {
    out += piece.literal;
    if (piece.group >= 0 && groups[piece.group].data() != nullptr) {
      out.append(groups[piece.group].data(), groups[piece.group].size());
    }
  }
}

bool replace_all(const Pattern& pattern, const ReplacementTemplate& tmpl, std::string_view text, std::string& out) {
  std::vector<re2::StringPiece> groups(static_cast<std::size_t>(tmpl.groups_needed()));
  std::size_t copied = 0;
  bool any = false;
  for_each_match(*pattern.re, text, groups.data(), tmpl.groups_needed(), [&](const re2::StringPiece* g) {
    if (!any) {
      any = true;
      out.clear();
      out.reserve(text.size() + text.size() / 8);
    }
    auto start = static_cast<std::size_t>(g[0].data() - text.data());
    out.append(text.substr(copied, start - copied));
    tmpl.expand(g, out);
    copied = start + g[0].size();
  });
  if (any) out.append(text.substr(copied));
  return any;
}

std::expected<std::uint32_t, std::string> replace_in_vault(const std::string& vault_root, std::string_view query,
                                                           std::string_view replacement, bool case_sensitive,
                                                           bool regex) {
  auto pattern = compile_pattern(query, case_sensitive, regex);
  if (!pattern) return std::unexpected(pattern.error());
  auto root = resolve_vault_root(vault_root);
  if (!root) return std::unexpected(root.error());
  const ReplacementTemplate tmpl(replacement, *pattern->re);
  const auto files = collect_markdown_files(*root);
  const auto vault = vault::VaultDir::open_canonical(*root);

  std::atomic<std::size_t> next{0};
  std::atomic<std::uint32_t> count{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    std::string text, result;
    for (std::size_t i = next++; i < files.size() && !failed; i = next++) {
      const auto& file = files[i];
      if (!read_whole_file(file, text)) continue;
      // Cheapest test first: most files have no match and are never checked further.
      if (!pattern->re->Match(text, 0, text.size(), RE2::UNANCHORED, nullptr, 0)) continue;
      if (!is_searchable_text(text)) continue;
      if (!replace_all(*pattern, tmpl, text, result)) continue;
      // A link may lead out of the vault (a downloaded folder can carry one): search may read
      // through it, but nothing outside the vault is ever rewritten.
      auto target = core::canonicalize(file);
      if (!target || !core::is_within(*target, *root)) continue;
      // Replaced whole or not at all: a full disk never costs the writer a document.
      if (!vault || !vault->replace(target->lexically_relative(*root), result)) {
        failed = true;
        return;
      }
      ++count;
    }
  };
  // Every rewrite waits for its own flush to the disk; flushes waiting side by side are committed
  // together, so the rewrites run on more threads than there are cores.
  {
    std::vector<std::jthread> writers;
    for (unsigned t = 1; t < kReplaceWriters; ++t) writers.emplace_back(work);
    work();
  }
  if (failed) return std::unexpected(std::string("write failed"));
  return count.load();
}

}  // namespace velmar::search

/*
 * Decides how the page's files are typed, found and prepared, working on text alone: no function
 * here opens a file. One group maps paths and URLs to MIME types or disk paths and refuses what
 * does not fit; another inserts the security policy and the boot answers into the HTML. The path
 * checks and the type lookup share `lower_extension` and the two constant tables, so a change
 * there reaches several callers.
 */
#include "platform/page_resources.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace velmar::platform {

namespace {

std::string lower_extension(std::string_view path) {
  auto slash = path.find_last_of('/');
  auto dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "/a.b/c" has no extension, while "/a/X.PNG"
  // gives "png".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string ext(path.substr(dot + 1));
  std::ranges::transform(ext, ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

// Also the list of what `local_image_path` lets through, so a type added here opens those files to
// image URLs.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kImageTypes{{
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"svg", "image/svg+xml"},
    {"bmp", "image/bmp"},
    {"avif", "image/avif"},
    {"ico", "image/x-icon"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kPageTypes{{
    {"html", "text/html"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"css", "text/css"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"txt", "text/plain"},
    {"wasm", "application/wasm"},
    {"woff2", "font/woff2"},
    {"woff", "font/woff"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
}};

template <class Table>
std::string_view lookup(const Table& table, std::string_view ext) {
  for (const auto& [key, type] : table) {
    if (key == ext) return type;
  }
  return {};
}

}  // namespace

// The result points at constant text and stays valid after `path` is gone.
std::string_view mime_type_for(std::string_view path) {
  auto ext = lower_extension(path);
  if (auto t = lookup(kPageTypes, ext); !t.empty()) return t;
  if (auto t = lookup(kImageTypes, ext); !t.empty()) return t;
  return "application/octet-stream";
}

std::string_view content_security_policy() {
  // 'wasm-unsafe-eval' lets WebAssembly compile without allowing `eval` of script text.
  return "default-src 'self'; "
         "script-src 'self' 'wasm-unsafe-eval'; "
         "style-src 'self' 'unsafe-inline'; "
         "img-src 'self' velmar-asset: data: http: https:; "
         "connect-src 'self' velmar-asset:";
}

std::string with_security_policy(std::string_view html) {
  // The policy sits inside double quotes, so it must not contain one itself.
  std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + std::string(content_security_policy()) + "\">";
  // Used only for searching. It has the same length as `html`, so positions found in it fit the
  // original.
  std::string lower(html);
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
  size_t head = lower.find("<head");
  while (head != std::string::npos && head + 5 < lower.size() && lower[head + 5] != '>' && !std::isspace(static_cast<unsigned char>(lower[head + 5]))) {
    head = lower.find("<head", head + 5);  // <header> is not <head>
  }
  size_t at = head == std::string::npos ? std::string::npos : lower.find('>', head);
  std::string out(html);
  // Right after the opening tag, because a policy in a meta element does not cover what comes
  // before it. With "<head>" at position 0, the '>' is at 5 and the text goes in at 6; without a
  // head it goes to the very front.
  out.insert(at == std::string::npos ? 0 : at + 1, meta);
  return out;
}

std::string with_boot_answers(std::string_view html, std::string_view answers_json) {
  std::string element = "<script type=\"application/json\" id=\"velmar-boot\">";
  for (char c : answers_json) {
    if (c == '<') element += "\\u003c";  // only inside JSON strings, where the escape reads back the same
    else element += c;
  }
  element += "</script>";
  std::string lower(html);
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
  size_t at = lower.find("</head>");
  std::string out(html);
  // Goes before the first "</head>", or at the end of the text when there is none.
  out.insert(at == std::string::npos ? out.size() : at, element);
  return out;
}

std::expected<std::string, std::string> local_image_path(std::string_view url) {
  constexpr std::string_view prefix = "velmar-asset://localhost/";
  if (!url.starts_with(prefix)) return std::unexpected(std::string("bad image url"));
  auto encoded = url.substr(prefix.size());
  // Cut before decoding, so an escaped %3F or %23 stays part of the file name.
  encoded = encoded.substr(0, encoded.find_first_of("?#"));
  // An escaped NUL is refused by the decoder.
  char* decoded = g_uri_unescape_segment(encoded.data(), encoded.data() + encoded.size(), nullptr);
  if (!decoded) return std::unexpected(std::string("bad image url"));
  std::string path(decoded);
  g_free(decoded);
  if (!path.starts_with('/')) return std::unexpected(std::string("bad image url"));
  // Goes by the extension alone; the file's content is not looked at.
  if (lookup(kImageTypes, lower_extension(path)).empty()) return std::unexpected(std::string("not an image file"));
  return path;
}

// Returns nullopt for each path outside the license list and the fonts. With "/opt/x",
// "/fonts/a.woff2" becomes "/opt/x/fonts/a.woff2", and "/fonts/../a.css" is refused.
std::optional<std::string> disk_resource_path(std::string_view resource_dir, std::string_view url_path) {
  constexpr std::string_view licenses = "/third-party-licenses.json";
  constexpr std::string_view fonts = "/fonts/";
  if (url_path == licenses) return std::string(resource_dir) + std::string(licenses);
  if (!url_path.starts_with(fonts)) return std::nullopt;
  auto name = url_path.substr(fonts.size());
  // One plain file name: no separators, no leading dot, nothing but letters, digits, '.', '_', '-'.
  bool plain = !name.empty() && name.front() != '.' && std::ranges::all_of(name, [](unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '_' || c == '-';
  });
  auto ext = lower_extension(name);
  if (!plain || (ext != "woff2" && ext != "css")) return std::nullopt;
  return std::string(resource_dir) + std::string(url_path);
}

std::vector<std::string> resource_dir_candidates(std::string_view exe_dir) {
  std::string dir(exe_dir);
  while (dir.size() > 1 && dir.ends_with('/')) dir.pop_back();
  std::vector<std::string> out{dir};
  // "/usr/bin" gives "/usr/bin" first and then "/usr/share/velmar"; the 4 is the length of "/bin".
  if (dir.ends_with("/bin")) out.push_back(dir.substr(0, dir.size() - 4) + "/share/velmar");
  return out;
}

// Builds a pattern that matches either case: "png" becomes "*.[pP][nN][gG]".
std::string extension_glob(std::string_view extension) {
  std::string out = "*.";
  for (unsigned char c : extension) {
    if (std::isalpha(c)) {
      out += '[';
      out += static_cast<char>(std::tolower(c));
      out += static_cast<char>(std::toupper(c));
      out += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      // Escaped so that a pattern character in the extension stands for itself.
      out += '\\';
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace velmar::platform

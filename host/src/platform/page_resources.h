#pragma once
// What the desktop shell serves to the page: content types, the page's security policy, which
// local files the page may show as images, and file-dialog filter patterns.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::platform {

// Scheme of the embedded page (velmar://app/index.html) and of local images
// (velmar-asset://localhost/<percent-encoded absolute path>).
inline constexpr std::string_view kPageScheme = "velmar";
inline constexpr std::string_view kPageOrigin = "velmar://app";
inline constexpr std::string_view kPageEntry = "velmar://app/index.html";
inline constexpr std::string_view kImageScheme = "velmar-asset";

// Content type for a served file, by extension; "application/octet-stream" when unknown.
std::string_view mime_type_for(std::string_view path);

// The policy every page document is served with.
std::string_view content_security_policy();
// The document with the policy as its first <head> element (WebKit ignores policy headers of
// custom-scheme responses, so the policy travels inside the document).
std::string with_security_policy(std::string_view html);
// The document carrying `answers_json` (a JSON object) as an application/json script element with
// id "velmar-boot", just before </head>; every "<" in it is escaped, so no text in the answers can
// end the element or start markup.
std::string with_boot_answers(std::string_view html, std::string_view answers_json);

// The absolute path named by a local-image URL, if it names an image file the page may show.
// Errors: "bad image url", "not an image file".
std::expected<std::string, std::string> local_image_path(std::string_view url);

// Files the page reads from disk rather than from the table in the program: the served fonts
// (/fonts/<name>.woff2 and /fonts/<name>.css) and the third-party licence list
// (/third-party-licenses.json), all too large or too late in the build to embed. Returns the file's
// path under `resource_dir` for such a URL path, or nothing (any other path, or a name that could
// leave the folder).
std::optional<std::string> disk_resource_path(std::string_view resource_dir, std::string_view url_path);

// Folders that may hold those files, in order of preference: the executable's own folder (the
// build tree and a copy run in place), then <prefix>/share/velmar for an executable installed in
// <prefix>/bin.
std::vector<std::string> resource_dir_candidates(std::string_view exe_dir);

// A glob matching files with this extension in any ASCII case ("md" -> "*.[mM][dD]"); file
// choosers compare patterns case-sensitively.
std::string extension_glob(std::string_view extension);

}  // namespace velmar::platform

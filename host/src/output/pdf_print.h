#pragma once
// HTML to PDF: the document is printed by headless Chromium, which honours the document's own
// @page rules (sizes, margins, margin boxes) and adds no header or footer of its own.
#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmar::output {

inline constexpr std::chrono::milliseconds kPrintTimeLimit{60'000};

// Writes `html` to "quarn_pdf_<ns>.html" in the temporary folder, prints it to `output_path` and
// removes the temporary file, the browser profile and every browser process on every outcome.
// Errors: "write temp html: <os text>", "bad file url: <text>", "PrintToPdf call: <text>" (the
// engine cannot be started), "PrintToPdf error: <text>", "PrintToPdf returned false" (no PDF),
// "PrintToPdf timed out".
std::expected<void, std::string> print_html_to_pdf(std::string_view html, const std::filesystem::path& output_path,
                                                   std::chrono::milliseconds time_limit = kPrintTimeLimit);

}  // namespace velmar::output

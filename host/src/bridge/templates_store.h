#pragma once
// export-templates.json in the application data directory. Nothing is kept in memory: every
// load reads the file and every save replaces it whole. One process-wide lock serialises both.
#include <expected>
#include <string>

#include "bridge/records.h"

namespace velmar::bridge {

// An absent file reads as an empty list. Errors: "local data dir not found", "read: ..." (a file
// over the size limit among them), "parse: ...".
std::expected<TemplatesFile, std::string> load_templates();
// Errors: "local data dir not found", "dir: ...", "serialize: ..." (the file would pass its size
// limit), "write: ...".
std::expected<void, std::string> save_templates(const TemplatesFile& file);

}  // namespace velmar::bridge

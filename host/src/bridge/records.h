#pragma once
// The records the bridge exchanges with callers and with the page, with strict decoders:
// unknown members are ignored, a missing required member or a wrong type is refused with the
// decoder's message, and null counts as absent for optional members.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace velmar::bridge {

using core::json;

template <class T>
using Decoded = std::expected<T, std::string>;

struct Enhancements {
  std::optional<std::string> inject_css;
  std::optional<std::string> inject_js;
  std::optional<std::string> inject_meta;
};

struct Preset {
  enum class Kind { Default, Inline, SettingsTemplate };
  Kind kind = Kind::Default;
  json settings;                              // Inline: the value, null when absent
  std::optional<Enhancements> enhancements;   // Inline
  std::string name;                           // SettingsTemplate
};

struct ExportRequest {
  std::string path;
  std::string format;
  std::optional<std::string> vault;
  Preset preset;
  std::string dest = "file";
};

struct ExportDone {
  std::string reqId;
  bool ok = false;
  std::optional<std::string> outputPath;
  std::optional<std::string> content;
  std::optional<std::string> mimeType;
  std::optional<std::uint32_t> count;
  std::optional<std::string> error;
};

struct ActiveDone {
  std::string reqId;
  std::optional<std::string> vault;
  std::optional<std::string> path;
  std::optional<std::string> title;
};

struct ExportTemplate {
  std::string name;
  std::string format;
  std::uint64_t createdAt = 0;
  json settings;
};

struct TemplatesFile {
  std::vector<ExportTemplate> templates;
};

// An object, or an array of the five values in member order.
Decoded<ExportRequest> export_request_from_json(const json& v);
Decoded<Preset> preset_from_json(const json& v);
Decoded<ExportDone> export_done_from_json(const json& v);
Decoded<ActiveDone> active_done_from_json(const json& v);
Decoded<TemplatesFile> templates_file_from_json(const json& v);

// Payload of the export request event: reqId, path, format, vault, preset (kind first), dest.
json export_request_payload(const std::string& req_id, const ExportRequest& request);
// Each template with name, format, createdAt, settings in that order.
json to_json(const TemplatesFile& file);

// Which (format, dest) pairs an export may ask for.
enum class ExportCheck { Ok, UnsupportedFormat, BadPreset };
ExportCheck check_export(const std::string& format, const std::string& dest);

}  // namespace velmar::bridge

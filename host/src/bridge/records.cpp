/*
 * Converts between JSON and the bridge's records in both directions. Object decoders pull members
 * through an ObjectReader, which collects a failure while the code runs on, and finish turns the
 * reader and the filled record into one result. Decoders for nested values return their own error,
 * which the outer decoder passes on, so one bad part refuses the whole record. The encoders build
 * the event payload for the page and the templates JSON, and check_export decides separately
 * whether a decoded format and destination go together.
 */
#include "bridge/records.h"

#include <array>
#include <string_view>

#include "core/decode.h"

namespace velmar::bridge {

using core::finish;
using core::ObjectReader;
using core::optional_record;

namespace {

// A member of any JSON type that must be present (null included).
json required_value(ObjectReader& r, const json& object, std::string_view key) {
  // With a failure already recorded, no lookup is made and no second message is reported.
  if (!r.ok()) return nullptr;
  auto it = object.find(key);
  if (it == object.end()) {
    r.fail("missing field `" + std::string(key) + "`");
    return nullptr;
  }
  return *it;
}

json nullable(const std::optional<std::string>& s) { return s ? json(*s) : json(nullptr); }

Decoded<Enhancements> enhancements_from_json(const json& v) {
  ObjectReader r(v);
  // Values are matched to the struct by position, and a braced list is evaluated left to right.
  // Reordering the members of Enhancements without changing this line would swap css, js and meta
  // silently, since all three have the same type.
  Enhancements e{r.opt_str("inject_css"), r.opt_str("inject_js"), r.opt_str("inject_meta")};
  return finish(r, std::move(e));
}

// Each kind sends just its own members, so a name left in a Default or Inline preset does not
// reach the page. Inline writes enhancements as null when the record is absent, and otherwise
// writes all three members, null for those not given.
json preset_payload(const Preset& p) {
  switch (p.kind) {
    case Preset::Kind::Default:
      return json{{"kind", "default"}};
    case Preset::Kind::SettingsTemplate:
      return json{{"kind", "settings_template"}, {"name", p.name}};
    case Preset::Kind::Inline:
      break;
  }
  json enhancements = nullptr;
  if (p.enhancements) {
    enhancements = json{{"inject_css", nullable(p.enhancements->inject_css)},
                        {"inject_js", nullable(p.enhancements->inject_js)},
                        {"inject_meta", nullable(p.enhancements->inject_meta)}};
  }
  return json{{"kind", "inline"}, {"settings", p.settings}, {"enhancements", enhancements}};
}

// The array form has no defaults: ["a.md", "pdf", null, {"kind": "default"}, "file"] is accepted,
// but leaving out the last element is a length error, although the object form fills in "file" for
// dest. Of the five values only vault may be null.
Decoded<ExportRequest> export_request_from_array(const json& v) {
  if (v.size() != 5) {
    return std::unexpected("invalid length " + std::to_string(v.size()) +
                           ", expected struct ExportRequest with 5 elements");
  }
  ExportRequest out;
  auto path = core::decode_string(v[0]);
  if (!path) return std::unexpected(path.error());
  auto format = core::decode_string(v[1]);
  if (!format) return std::unexpected(format.error());
  if (!v[2].is_null()) {
    auto vault = core::decode_string(v[2]);
    if (!vault) return std::unexpected(vault.error());
    out.vault = *vault;
  }
  auto preset = preset_from_json(v[3]);
  if (!preset) return std::unexpected(preset.error());
  auto dest = core::decode_string(v[4]);
  if (!dest) return std::unexpected(dest.error());
  out.path = *path;
  out.format = *format;
  out.preset = std::move(*preset);
  out.dest = *dest;
  return out;
}

}  // namespace

Decoded<Preset> preset_from_json(const json& v) {
  ObjectReader r(v);
  std::string kind = r.str("kind");
  // The kind must be known before the other members can be read, so a failure here returns at
  // once.
  if (!r.ok()) return std::unexpected(r.error());
  Preset out;
  if (kind == "default") {
    out.kind = Preset::Kind::Default;
  } else if (kind == "inline") {
    out.kind = Preset::Kind::Inline;
    // Absent settings are not an error here: the value stays null and is sent to the page as null.
    // A stored template, by contrast, must have the member.
    if (auto it = v.find("settings"); it != v.end()) out.settings = *it;
    out.enhancements = optional_record<Enhancements>(r, "enhancements", enhancements_from_json);
  } else if (kind == "settings_template") {
    out.kind = Preset::Kind::SettingsTemplate;
    out.name = r.str("name");
  } else {
    return std::unexpected("unknown variant `" + kind + "`, expected one of `default`, `inline`, `settings_template`");
  }
  return finish(r, std::move(out));
}

Decoded<ExportRequest> export_request_from_json(const json& v) {
  if (v.is_array()) return export_request_from_array(v);
  ObjectReader r(v);
  ExportRequest out;
  out.path = r.str("path");
  out.format = r.str("format");
  out.vault = r.opt_str("vault");
  if (const json* preset = r.member("preset")) {
    if (auto p = preset_from_json(*preset)) out.preset = std::move(*p);
    else r.fail(p.error());
  } else {
    r.fail("missing field `preset`");
  }
  out.dest = r.str("dest", "file");
  return finish(r, std::move(out));
}

Decoded<ExportDone> export_done_from_json(const json& v) {
  ObjectReader r(v);
  ExportDone out;
  out.reqId = r.str("reqId");
  out.ok = r.boolean("ok");
  out.outputPath = r.opt_str("outputPath");
  out.content = r.opt_str("content");
  out.mimeType = r.opt_str("mimeType");
  // The guard keeps an absent count as nullopt, which export_reply uses to leave the member out of
  // its answer.
  if (r.member("count")) out.count = r.u32("count");
  out.error = r.opt_str("error");
  return finish(r, std::move(out));
}

Decoded<ActiveDone> active_done_from_json(const json& v) {
  ObjectReader r(v);
  // Filled by position, like Enhancements: the order must follow the members of ActiveDone, where
  // the three optional strings could be swapped unnoticed.
  ActiveDone out{r.str("reqId"), r.opt_str("vault"), r.opt_str("path"), r.opt_str("title")};
  return finish(r, std::move(out));
}

namespace {
Decoded<ExportTemplate> template_from_json(const json& v) {
  ObjectReader r(v);
  ExportTemplate out;
  out.name = r.str("name");
  out.format = r.str("format");
  out.createdAt = r.u64("createdAt");
  out.settings = required_value(r, v, "settings");
  return finish(r, std::move(out));
}
}  // namespace

// A missing list is accepted, so {} decodes to no templates. One template that fails to decode
// refuses the whole file; no partial list is returned.
Decoded<TemplatesFile> templates_file_from_json(const json& v) {
  ObjectReader r(v);
  TemplatesFile out;
  if (const json* list = r.member("templates")) {
    if (!list->is_array()) return std::unexpected("invalid type: " + core::describe_json_value(*list) + ", expected a sequence");
    for (const auto& item : *list) {
      auto t = template_from_json(item);
      if (!t) return std::unexpected(t.error());
      out.templates.push_back(std::move(*t));
    }
  }
  return finish(r, std::move(out));
}

json export_request_payload(const std::string& req_id, const ExportRequest& request) {
  return json{{"reqId", req_id},
              {"path", request.path},
              {"format", request.format},
              {"vault", nullable(request.vault)},
              {"preset", preset_payload(request.preset)},
              {"dest", request.dest}};
}

json to_json(const TemplatesFile& file) {
  // Starts as an array so that an empty file is written as [] and not as null.
  json list = json::array();
  for (const auto& t : file.templates) {
    list.push_back(json{{"name", t.name}, {"format", t.format}, {"createdAt", t.createdAt}, {"settings", t.settings}});
  }
  return json{{"templates", std::move(list)}};
}

// The format is looked up first, so an unknown format is reported as such whatever the
// destination. For example "html" with "clipboard" is Ok, "html" with "zip" is BadPreset, and
// "gif" with "file" is UnsupportedFormat.
ExportCheck check_export(const std::string& format, const std::string& dest) {
  struct Allowed {
    std::string_view format;
    std::array<std::string_view, 2> dests;
  };
  // Each row has two places for destinations; "" fills the second where a format has just one.
  static constexpr Allowed table[] = {
      {"word", {"file", ""}},   {"pdf", {"file", ""}},     {"longimg", {"file", ""}},  {"html", {"file", "clipboard"}},
      {"xhs-pic", {"file", "zip"}}, {"mp", {"clipboard", ""}}, {"zhihu", {"clipboard", ""}}, {"xhs-text", {"clipboard", ""}},
  };
  for (const auto& row : table) {
    if (row.format != format) continue;
    for (auto d : row.dests) {
      // The filler must be skipped, or an empty dest would match it and "pdf" with "" would pass
      // as Ok.
      if (!d.empty() && d == dest) return ExportCheck::Ok;
    }
    return ExportCheck::BadPreset;
  }
  return ExportCheck::UnsupportedFormat;
}

}  // namespace velmar::bridge

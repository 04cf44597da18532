/*
 * Turns the JSON arguments of a dialog command into DialogOptions, starting from the defaults and
 * overwriting only what is given. Keys are checked in a fixed order, flags first, then texts, then
 * filters, and the first bad one ends decoding, so a caller sees one error at a time. Keys that
 * are not looked up are ignored.
 */
#include "platform/dialog_options.h"

#include "core/decode.h"

namespace velmar::platform {

namespace {

// Stops at the first bad filter and returns no partial list. The messages carry no key or index;
// the caller adds the `filters` prefix.
std::expected<std::vector<FileFilter>, std::string> decode_filters(const core::json& v) {
  if (!v.is_array()) return std::unexpected("invalid type: " + core::describe_json_value(v) + ", expected a sequence");
  std::vector<FileFilter> out;
  for (const auto& item : v) {
    if (!item.is_object()) return std::unexpected("invalid type: " + core::describe_json_value(item) + ", expected struct Filter");
    core::ObjectReader r(item);
    FileFilter f;
    f.name = r.str("name");
    if (const auto* exts = r.member("extensions")) {
      if (!exts->is_array()) {
        r.fail("invalid type: " + core::describe_json_value(*exts) + ", expected a sequence");
      } else {
        for (const auto& e : *exts) {
          auto s = core::decode_string(e);
          if (!s) {
            r.fail(s.error());
            break;
          }
          f.extensions.push_back(*s);
        }
      }
    } else {
      r.fail("missing field `extensions`");
    }
    // Errors of both fields collect in the reader, so this one check must come before the filter
    // is kept.
    if (!r.ok()) return std::unexpected(r.error());
    out.push_back(std::move(f));
  }
  return out;
}

}  // namespace

std::expected<DialogOptions, std::string> decode_dialog_options(const core::json& args, std::string_view command) {
  DialogOptions o;
  // A command called without arguments gets the defaults.
  if (args.is_null()) return o;
  auto invalid = [&](std::string_view key, const std::string& message) {
    return std::unexpected("invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + message);
  };
  if (!args.is_object()) return invalid("args", "invalid type: " + core::describe_json_value(args) + ", expected a map");
  auto member = [&](std::string_view key) -> const core::json* {
    auto it = args.find(key);
    // An explicit JSON null counts as an absent key, so {"title": null} leaves the title unset
    // instead of failing as a wrong type.
    return it == args.end() || it->is_null() ? nullptr : &*it;
  };
  for (auto [key, target] : {std::pair<std::string_view, bool*>{"directory", &o.directory}, {"multiple", &o.multiple}}) {
    if (const auto* v = member(key)) {
      auto b = core::decode_bool(*v);
      if (!b) return invalid(key, b.error());
      *target = *b;
    }
  }
  for (auto [key, target] : {std::pair<std::string_view, std::optional<std::string>*>{"title", &o.title},
                             {"defaultPath", &o.defaultPath}}) {
    if (const auto* v = member(key)) {
      auto s = core::decode_string(*v);
      if (!s) return invalid(key, s.error());
      *target = *s;
    }
  }
  if (const auto* v = member("filters")) {
    auto f = decode_filters(*v);
    if (!f) return invalid("filters", f.error());
    o.filters = std::move(*f);
  }
  return o;
}

}  // namespace velmar::platform

#include "core/json.h"

#include <set>
#include <vector>

namespace velmar::core {

namespace {
struct DuplicateKey {
  std::string key;
};
}  // namespace

std::expected<json, std::string> parse_json_strict(std::string_view text) {
  std::vector<std::set<std::string>> open_objects;
  auto callback = [&](int /*depth*/, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case json::parse_event_t::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case json::parse_event_t::key: {
        auto key = parsed.get<std::string>();
        if (!open_objects.back().insert(key).second) throw DuplicateKey{key};
        break;
      }
      default:
        break;
    }
    return true;
  };
  try {
    return json::parse(text.begin(), text.end(), callback);
  } catch (const DuplicateKey& dup) {
    return std::unexpected("duplicate field `" + dup.key + "`");
  } catch (const json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

namespace {

constexpr std::uint8_t kRawJsonSubtype = 0x4A;

bool is_raw(const json& v) { return v.is_binary() && v.get_binary().subtype() == kRawJsonSubtype; }

// Bytes of raw text inside the value: sizes the output once instead of growing it copy by copy.
std::size_t raw_size(const json& v) {
  if (is_raw(v)) return v.get_binary().size();
  std::size_t n = 0;
  if (v.is_structured()) {
    for (const auto& item : v) n += raw_size(item);
  }
  return n;
}

std::string plain_compact(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

void splice_compact(const json& v, std::string& out) {
  if (is_raw(v)) {
    const auto& bytes = v.get_binary();
    out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  } else if (v.is_object()) {
    out += '{';
    bool first = true;
    for (const auto& [key, item] : v.items()) {
      if (!first) out += ',';
      first = false;
      out += plain_compact(json(key));
      out += ':';
      splice_compact(item, out);
    }
    out += '}';
  } else if (v.is_array()) {
    out += '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) out += ',';
      splice_compact(v[i], out);
    }
    out += ']';
  } else {
    out += plain_compact(v);
  }
}

}  // namespace

std::string dump_compact(const json& value) {
  auto raw = raw_size(value);
  if (raw == 0 && !is_raw(value)) return plain_compact(value);
  std::string out;
  out.reserve(raw + 256);
  splice_compact(value, out);
  return out;
}

json raw_json(std::vector<std::uint8_t> text) { return json::binary(std::move(text), kRawJsonSubtype); }

std::string dump_pretty(const json& value) {
  return value.dump(2, ' ', false, json::error_handler_t::replace);
}

std::string describe_json_value(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case json::value_t::string:
      return "string " + dump_compact(value);
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

}  // namespace velmar::core

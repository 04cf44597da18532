#include "core/json.h"

#include <sys/mman.h>

#include <cstdint>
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

// A raw value is a pair: an empty binary value marking it (parsing never makes binary values)
// and the text as a string, moved in without a copy.
constexpr std::uint8_t kRawJsonSubtype = 0x4A;

bool is_raw(const json& v) {
  return v.is_array() && v.size() == 2 && v[0].is_binary() && v[0].get_binary().subtype() == kRawJsonSubtype &&
         v[1].is_string();
}

const std::string& raw_text(const json& v) { return v[1].get_ref<const std::string&>(); }

// Bytes of raw text inside the value: sizes the output once instead of growing it copy by copy.
std::size_t raw_size(const json& v) {
  if (is_raw(v)) return raw_text(v).size();
  std::size_t n = 0;
  if (v.is_structured()) {
    for (const auto& item : v) n += raw_size(item);
  }
  return n;
}

std::string plain_compact(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

void splice_compact(const json& v, const std::function<void(std::string_view)>& put) {
  if (is_raw(v)) {
    put(raw_text(v));
  } else if (v.is_object()) {
    put("{");
    bool first = true;
    for (const auto& [key, item] : v.items()) {
      if (!first) put(",");
      first = false;
      put(plain_compact(json(key)));
      put(":");
      splice_compact(item, put);
    }
    put("}");
  } else if (v.is_array()) {
    put("[");
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) put(",");
      splice_compact(v[i], put);
    }
    put("]");
  } else {
    put(plain_compact(v));
  }
}

}  // namespace

std::string dump_compact(const json& value) {
  auto raw = raw_size(value);
  if (raw == 0) return plain_compact(value);
  std::string out;
  reserve_large_text(out, raw + 256);
  splice_compact(value, [&out](std::string_view piece) { out.append(piece); });
  return out;
}

void write_compact(const json& value, const std::function<void(std::string_view)>& put) {
  if (raw_size(value) == 0) {
    put(plain_compact(value));
  } else {
    splice_compact(value, put);
  }
}

void reserve_large_text(std::string& out, std::size_t bytes) {
  out.reserve(bytes);
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  auto begin = (reinterpret_cast<std::uintptr_t>(out.data()) + kHuge - 1) & ~(kHuge - 1);
  auto end = (reinterpret_cast<std::uintptr_t>(out.data()) + out.capacity()) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // a hint only
}

json raw_json(std::string text) {
  json value = json::array();
  value.push_back(json::binary({}, kRawJsonSubtype));
  value.push_back(std::move(text));
  return value;
}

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

#include "core/json.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

namespace velmar::core {

namespace {

// The text under the lexer. The tree builder may take a run of bytes out of it directly, past the
// lexer, which then goes on from wherever the cursor stands.
struct Cursor {
  const char* pos;
  const char* end;
};

class CursorInput {
 public:
  using char_type = char;
  explicit CursorInput(Cursor* cursor) : cursor_(cursor) {}
  std::char_traits<char>::int_type get_character() {
    if (cursor_->pos == cursor_->end) return std::char_traits<char>::eof();
    return std::char_traits<char>::to_int_type(*cursor_->pos++);
  }

 private:
  Cursor* cursor_;
};

bool is_json_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

bool is_digit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// After an opening bracket: a non-empty run of integers 0..255 separated by commas, up to the closing
// bracket, which is left for the lexer. Anything else (another kind of value, a fraction, a leading
// zero, a trailing comma) gives nullopt and moves nothing, so the lexer reads the array as usual.
// The closing bracket is no digit, so the digit checks below never read past it.
std::optional<ByteArray> take_byte_run(Cursor& cursor) {
  const char* p = cursor.pos;
  const char* close = static_cast<const char*>(std::memchr(p, ']', static_cast<std::size_t>(cursor.end - p)));
  if (!close) return std::nullopt;
  std::size_t size = static_cast<std::size_t>(std::count(p, close, ',')) + 1;
  auto out = std::make_shared_for_overwrite<std::uint8_t[]>(size);
  std::size_t n = 0;
  for (;;) {
    while (is_json_space(*p)) ++p;
    if (!is_digit(*p) || n == size) return std::nullopt;
    unsigned value = static_cast<unsigned>(*p++ - '0');
    if (is_digit(*p)) {
      if (value == 0) return std::nullopt;
      value = value * 10 + static_cast<unsigned>(*p++ - '0');
      if (is_digit(*p)) {
        value = value * 10 + static_cast<unsigned>(*p++ - '0');
        if (value > 255 || is_digit(*p)) return std::nullopt;
      }
    }
    out[n++] = static_cast<std::uint8_t>(value);
    if (*p == ',') {
      ++p;
      continue;
    }
    while (is_json_space(*p)) ++p;
    if (p == close) break;
    if (*p++ != ',') return std::nullopt;
  }
  if (n != size) return std::nullopt;
  cursor.pos = close;
  return ByteArray{std::span<const std::uint8_t>(out.get(), size), out};
}

// Builds the value from parser events without recursion, refusing duplicate members and nesting
// deeper than kMaxJsonDepth. With a holder name, byte arrays directly inside that top-level member
// are taken as bytes (see parse_json_with_bytes).
class TreeBuilder {
 public:
  TreeBuilder(json& root, Cursor& cursor, std::string_view holder, ByteArrays* bytes)
      : root_(root), cursor_(cursor), holder_(holder), bytes_(bytes) {}

  bool null() { return put(nullptr); }
  bool boolean(bool v) { return put(v); }
  bool number_integer(json::number_integer_t v) { return put(v); }
  bool number_unsigned(json::number_unsigned_t v) { return put(v); }
  bool number_float(json::number_float_t v, const std::string&) { return put(v); }
  bool string(std::string& v) { return put(std::move(v)); }
  bool binary(json::binary_t& v) { return put(std::move(v)); }

  bool start_object(std::size_t) {
    if (!open(json::object())) return false;
    keys_.emplace_back();
    return true;
  }
  bool key(std::string& k) {
    if (!keys_.back().insert(k).second) return fail("duplicate field `" + k + "`");
    if (open_.size() == 1) top_key_ = k;
    member_ = &(*open_.back())[k];
    member_key_ = std::move(k);
    return true;
  }
  bool end_object() {
    keys_.pop_back();
    open_.pop_back();
    return true;
  }

  bool start_array(std::size_t) {
    bool in_holder = bytes_ && open_.size() == 2 && top_key_ == holder_ && open_[1]->is_object();
    if (!open(json::array())) return false;
    if (in_holder) {
      if (auto run = take_byte_run(cursor_)) {
        (*bytes_)[member_key_] = std::move(*run);
        taken_ = true;
      }
    }
    return true;
  }
  bool end_array() {
    open_.pop_back();
    if (taken_) {
      // The bytes stand in for the member; the tree keeps no empty array in its place.
      open_.back()->erase(member_key_);
      taken_ = false;
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) { return fail(e.what()); }

  const std::string& error() const { return error_; }

 private:
  bool fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }

  template <class V>
  json* place(V&& v) {
    if (open_.empty()) {
      root_ = json(std::forward<V>(v));
      return &root_;
    }
    json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(json(std::forward<V>(v)));
      return &parent.back();
    }
    *member_ = json(std::forward<V>(v));
    return member_;
  }
  template <class V>
  bool put(V&& v) {
    place(std::forward<V>(v));
    return true;
  }
  bool open(json container) {
    if (open_.size() >= kMaxJsonDepth) {
      return fail("nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    }
    open_.push_back(place(std::move(container)));
    return true;
  }

  json& root_;
  Cursor& cursor_;
  std::string_view holder_;
  ByteArrays* bytes_;
  std::vector<json*> open_;
  std::vector<std::set<std::string>> keys_;
  json* member_ = nullptr;
  std::string member_key_;
  std::string top_key_;
  bool taken_ = false;
  std::string error_;
};

std::expected<json, std::string> parse_with(std::string_view text, std::string_view holder, ByteArrays* bytes) {
  Cursor cursor{text.data(), text.data() + text.size()};
  json root;
  TreeBuilder builder(root, cursor, holder, bytes);
  try {
    nlohmann::detail::parser<json, CursorInput> parser{CursorInput(&cursor)};
    if (!parser.sax_parse(&builder, true)) return std::unexpected(builder.error());
  } catch (const json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
  return root;
}

}  // namespace

std::expected<json, std::string> parse_json_strict(std::string_view text) { return parse_with(text, {}, nullptr); }

std::expected<JsonWithBytes, std::string> parse_json_with_bytes(std::string_view text, std::string_view holder) {
  JsonWithBytes out;
  auto value = parse_with(text, holder, &out.bytes);
  if (!value) return std::unexpected(value.error());
  out.value = std::move(*value);
  return out;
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

namespace {
struct TextTooLarge {};

// Collects serialised text and gives up once it passes its limit.
class LimitedText : public nlohmann::detail::output_adapter_protocol<char> {
 public:
  LimitedText(std::string& out, std::size_t limit) : out_(out), limit_(limit) {}
  void write_character(char c) override { write_characters(&c, 1); }
  void write_characters(const char* s, std::size_t length) override {
    if (length > limit_ - out_.size()) throw TextTooLarge{};
    out_.append(s, length);
  }

 private:
  std::string& out_;
  std::size_t limit_;
};
}  // namespace

std::expected<std::string, std::string> dump_pretty_limited(const json& value, std::size_t limit) {
  std::string out;
  try {
    nlohmann::detail::serializer<json> writer(std::make_shared<LimitedText>(out, limit), ' ',
                                              json::error_handler_t::replace);
    writer.dump(value, true, false, 2);
  } catch (const TextTooLarge&) {
    return std::unexpected("text larger than " + std::to_string(limit) + " bytes");
  }
  return out;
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

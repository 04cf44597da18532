#include "platform/linux/shell/page_message.h"

#include <memory>

namespace velmar::shell {

using core::json;

namespace {

constexpr const char* kShapeError = "invalid message: expected {cmd, args}";

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using OwnedText = std::unique_ptr<char, GFreeDeleter>;
using OwnedValue = std::unique_ptr<JSCValue, decltype(&g_object_unref)>;

OwnedValue property(JSCValue* object, const char* name) {
  return OwnedValue(jsc_value_object_get_property(object, name), &g_object_unref);
}

bool is_plain_object(JSCValue* v) {
  return jsc_value_is_object(v) && !jsc_value_is_array(v) && !jsc_value_is_typed_array(v) &&
         !jsc_value_is_array_buffer(v) && !jsc_value_is_function(v);
}

bool is_byte_array(JSCValue* v) {
  if (!jsc_value_is_typed_array(v)) return false;
  auto type = jsc_value_typed_array_get_type(v);
  return type == JSC_TYPED_ARRAY_UINT8 || type == JSC_TYPED_ARRAY_UINT8_CLAMPED;
}

// The typed array's own memory, kept alive until the command lets go. JavaScript values belong to the
// main loop's thread, so the last reference is always dropped there.
core::ByteArray bytes_of(JSCValue* array) {
  gsize length = 0;
  auto* data = static_cast<const std::uint8_t*>(jsc_value_typed_array_get_data(array, &length));
  g_object_ref(array);
  std::shared_ptr<const void> owner(array, [](const void* v) {
    g_idle_add(
        [](gpointer value) -> gboolean {
          g_object_unref(value);
          return G_SOURCE_REMOVE;
        },
        const_cast<void*>(v));
  });
  return core::ByteArray{std::span(data, length), std::move(owner)};
}

// The value as JSON text; an empty result for values JSON leaves out (undefined, functions).
std::expected<std::string, std::string> json_text(JSCValue* v) {
  JSCContext* context = jsc_value_get_context(v);
  OwnedText text(jsc_value_to_json(v, 0));
  if (JSCException* e = jsc_context_get_exception(context)) {
    std::string message = jsc_exception_get_message(e);
    jsc_context_clear_exception(context);
    return std::unexpected("invalid message: " + message);
  }
  return text ? std::string(text.get()) : std::string();
}

}  // namespace

std::expected<PageMessage, std::string> read_page_message(JSCValue* message) {
  if (!is_plain_object(message)) return std::unexpected(std::string(kShapeError));
  PageMessage out;
  auto cmd = property(message, "cmd");
  if (!jsc_value_is_string(cmd.get())) return std::unexpected(std::string(kShapeError));
  out.cmd = OwnedText(jsc_value_to_string(cmd.get())).get();

  auto args = property(message, "args");
  std::string text;
  if (jsc_value_is_undefined(args.get()) || jsc_value_is_null(args.get())) {
    text = "{}";
  } else if (!is_plain_object(args.get())) {
    auto whole = json_text(args.get());
    if (!whole) return std::unexpected(whole.error());
    text = whole->empty() ? "{}" : std::move(*whole);
  } else {
    // Member by member, so that a typed array is never written out as JSON.
    text = "{";
    std::unique_ptr<char*, decltype(&g_strfreev)> names(jsc_value_object_enumerate_properties(args.get()), &g_strfreev);
    for (char** name = names.get(); name && *name; ++name) {
      auto member = property(args.get(), *name);
      if (is_byte_array(member.get())) {
        out.bytes[*name] = bytes_of(member.get());
        continue;
      }
      auto value = json_text(member.get());
      if (!value) return std::unexpected(value.error());
      if (value->empty()) continue;
      if (text.size() > 1) text += ',';
      text += core::dump_compact(json(std::string(*name)));
      text += ':';
      text += *value;
    }
    text += '}';
  }
  auto parsed = core::parse_json_strict(text);
  if (!parsed) return std::unexpected("invalid message: " + parsed.error());
  out.args = std::move(*parsed);
  return out;
}

}  // namespace velmar::shell

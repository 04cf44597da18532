/*
 * Turns a JavaScript message into a PageMessage, or an error text. It checks the shape and the
 * command name, passes the arguments through JSON text into the strict parser, and last claims the
 * uploaded bytes by id. That order matters: a message refused for its command or arguments has
 * claimed no upload.
 */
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

// A missing property comes back as an undefined value, not as null, so callers can test it with
// `is_absent`.
OwnedValue property(JSCValue* object, const char* name) {
  return OwnedValue(jsc_value_object_get_property(object, name), &g_object_unref);
}

// JavaScriptCore counts arrays and functions as objects too, so both are ruled out by hand.
bool is_plain_object(JSCValue* v) { return jsc_value_is_object(v) && !jsc_value_is_array(v) && !jsc_value_is_function(v); }

bool is_absent(JSCValue* v) { return jsc_value_is_undefined(v) || jsc_value_is_null(v); }

// The value as JSON text; "{}" for values JSON leaves out (undefined, functions).
std::expected<std::string, std::string> json_text(JSCValue* v) {
  JSCContext* context = jsc_value_get_context(v);
  OwnedText text(jsc_value_to_json(v, 0));
  if (JSCException* e = jsc_context_get_exception(context)) {
    // Copied before the exception is cleared, since the text belongs to it. Left uncleared, it
    // would still be there at the next check on this context.
    std::string message = jsc_exception_get_message(e);
    jsc_context_clear_exception(context);
    return std::unexpected("invalid message: " + message);
  }
  return text ? std::string(text.get()) : std::string("{}");
}

}  // namespace

std::expected<PageMessage, std::string> read_page_message(JSCValue* message, const TakeUpload& take_upload) {
  if (!is_plain_object(message)) return std::unexpected(std::string(kShapeError));
  PageMessage out;
  auto cmd = property(message, "cmd");
  if (!jsc_value_is_string(cmd.get())) return std::unexpected(std::string(kShapeError));
  // The temporary owner lives to the end of the statement, so the text is copied before it is
  // freed.
  out.cmd = OwnedText(jsc_value_to_string(cmd.get())).get();

  auto args = property(message, "args");
  auto text = is_absent(args.get()) ? std::string("{}") : json_text(args.get());
  if (!text) return std::unexpected(text.error());
  auto parsed = core::parse_json_strict(*text);
  if (!parsed) return std::unexpected("invalid message: " + parsed.error());
  out.args = std::move(*parsed);

  auto bytes = property(message, "bytes");
  if (is_absent(bytes.get())) return out;
  if (!is_plain_object(bytes.get())) return std::unexpected(std::string(kShapeError));
  std::unique_ptr<char*, decltype(&g_strfreev)> names(jsc_value_object_enumerate_properties(bytes.get()), &g_strfreev);
  // The list is null when the object has no enumerable properties.
  for (char** name = names.get(); name && *name; ++name) {
    auto id = property(bytes.get(), *name);
    std::optional<core::ByteArray> upload;
    // An id that is not a string leaves `upload` empty and is refused like an unknown one.
    if (jsc_value_is_string(id.get())) upload = take_upload(OwnedText(jsc_value_to_string(id.get())).get());
    if (!upload) return std::unexpected("invalid message: no uploaded bytes for `" + std::string(*name) + "`");
    out.bytes[*name] = std::move(*upload);
  }
  return out;
}

}  // namespace velmar::shell

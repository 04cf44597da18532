/*
 * Serves the page's bulk requests and stores what they carry until it is claimed. An upload's body
 * is read block by block on the main loop, put in a queue under a fresh random id, and the id goes
 * back as the answer; `take_upload` then hands the bytes out once. In the other direction
 * `keep_answer` queues a text and a later GET with its id sends it and forgets it. The queues have
 * no lock, so their users must not overlap on different threads.
 */
#include "platform/linux/shell/page_exchange.h"

#include <charconv>
#include <cstring>

#include "core/random.h"

namespace velmar::shell {

namespace {

// Applies to each queue by itself: a 17th upload pushes out the first, whose id is unknown from
// then on.
constexpr std::size_t kKeptEntries = 16;
constexpr gsize kReadBlock = 1 << 20;
// WebKit sends the body without a Content-Length, so the page names the size in this header; the
// buffer is then made once instead of doubling (a doubling holds the old and the new copy at once).
constexpr char kLengthHeader[] = "X-Upload-Length";
// A larger claim is not believed: the buffer grows as the bytes arrive.
constexpr std::uint64_t kMaxReserved = std::uint64_t{1} << 30;

// Returns 0 when no usable size is named. A positive Content-Length wins; otherwise the whole
// header must be one decimal number, so "4096" gives 4096, while "4096x", "-1" or a number too big
// for 64 bits gives 0.
std::uint64_t announced_length(SoupMessageHeaders* headers) {
  if (!headers) return 0;
  if (goffset length = soup_message_headers_get_content_length(headers); length > 0) return static_cast<std::uint64_t>(length);
  const char* named = soup_message_headers_get_one(headers, kLengthHeader);
  if (!named) return 0;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(named, named + std::strlen(named), value);
  return error == std::errc() && *end == '\0' ? value : 0;
}

std::string new_id() { return core::to_lower_hex(core::secure_random_bytes(16)); }

// The request takes its own copy of the error, so ours is freed here.
void fail(WebKitURISchemeRequest* request, GIOErrorEnum code, const char* message) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, message);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// The response and the request keep their own references; the unrefs drop only ours. `body` still
// belongs to the caller.
void finish(WebKitURISchemeRequest* request, GBytes* body, const char* mime) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_content_type(response, mime);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

template <class Deque>
void keep(Deque& entries, typename Deque::value_type entry) {
  // Makes room before adding, so a queue never holds more than `kKeptEntries`.
  if (entries.size() == kKeptEntries) entries.pop_front();
  entries.push_back(std::move(entry));
}

}  // namespace

// One upload under way. It holds a reference to the request and the stream, which keeps both alive
// between reads. `exchange` is a plain pointer, so the PageExchange must outlive its pending
// reads.
struct PageExchange::Upload {
  PageExchange* exchange;
  WebKitURISchemeRequest* request;
  GInputStream* body;
  std::shared_ptr<std::vector<std::uint8_t>> bytes = std::make_shared<std::vector<std::uint8_t>>();
  ~Upload() {
    g_object_unref(body);
    g_object_unref(request);
  }
};

void PageExchange::serve(WebKitURISchemeRequest* request, std::string_view path) {
  // The prefix must already have been checked: `substr` throws on a shorter path.
  // "/.host/answer/ab" leaves "answer/ab", and cutting the 7 characters of "answer/" leaves the id
  // "ab".
  std::string_view rest = path.substr(kExchangePrefix.size());
  std::string_view method = webkit_uri_scheme_request_get_http_method(request);
  if (rest == "upload" && method == "POST") return receive_upload(request);
  if (rest.starts_with("answer/") && method == "GET") return serve_answer(request, rest.substr(7));
  fail(request, G_IO_ERROR_NOT_FOUND, "not found");
}

void PageExchange::receive_upload(WebKitURISchemeRequest* request) {
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  // The extra reference balances the unref in `~Upload`. A request without a body reads from an
  // empty stream, so it still gets an id, for zero bytes.
  auto upload = std::shared_ptr<Upload>(new Upload{this, WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)),
                                                   body ? body : g_memory_input_stream_new()});
  if (std::uint64_t length = announced_length(webkit_uri_scheme_request_get_http_headers(request));
      length > 0 && length <= kMaxReserved) {
    // Only a hint: a body longer or shorter than announced is still stored whole.
    upload->bytes->reserve(static_cast<std::size_t>(length));
  }
  read_more(upload);
}

// Reads the body a block at a time on the main loop, never waiting for it.
void PageExchange::read_more(const std::shared_ptr<Upload>& upload) {
  // GLib passes a bare pointer to the callback, so a heap-held shared pointer carries the
  // ownership across the wait.
  auto* holder = new std::shared_ptr<Upload>(upload);
  g_input_stream_read_bytes_async(
      upload->body, kReadBlock, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes the holder back, so it is freed on each way out of the callback.
        std::unique_ptr<std::shared_ptr<Upload>> held(static_cast<std::shared_ptr<Upload>*>(data));
        const auto& upload = *held;
        GError* error = nullptr;
        GBytes* block = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
        if (!block) {
          g_error_free(error);
          upload->exchange->upload_done(upload, false);
          return;
        }
        gsize size = 0;
        auto* data_ptr = static_cast<const std::uint8_t*>(g_bytes_get_data(block, &size));
        upload->bytes->insert(upload->bytes->end(), data_ptr, data_ptr + size);
        g_bytes_unref(block);
        // An empty block marks the end of the stream. Otherwise `read_more` makes a new holder
        // before this one goes, and the upload stays alive.
        if (size == 0) upload->exchange->upload_done(upload, true);
        else read_more(upload);
      },
      holder);
}

void PageExchange::upload_done(const std::shared_ptr<Upload>& upload, bool ok) {
  // The bytes read so far go away with the Upload; nothing is queued.
  if (!ok) return fail(upload->request, G_IO_ERROR_FAILED, "upload failed");
  std::string id = new_id();
  keep(uploads_, {id, std::move(upload->bytes)});
  GBytes* body = g_bytes_new(id.data(), id.size());
  finish(upload->request, body, "text/plain");
  g_bytes_unref(body);
}

std::optional<core::ByteArray> PageExchange::take_upload(std::string_view id) {
  for (auto it = uploads_.begin(); it != uploads_.end(); ++it) {
    if (it->id != id) continue;
    // Moving the pointer out first keeps the vector alive past the erase, and the view is returned
    // together with that owner.
    auto bytes = std::move(it->value);
    uploads_.erase(it);
    return core::ByteArray{std::span<const std::uint8_t>(*bytes), bytes};
  }
  return std::nullopt;
}

std::string PageExchange::keep_answer(std::string text) {
  std::string id = new_id();
  keep(answers_, {id, std::make_shared<std::string>(std::move(text))});
  return id;
}

void PageExchange::serve_answer(WebKitURISchemeRequest* request, std::string_view id) {
  for (auto it = answers_.begin(); it != answers_.end(); ++it) {
    if (it->id != id) continue;
    auto text = std::move(it->value);
    // Erased before sending, so a second GET for the same id gets "not found".
    answers_.erase(it);
    // The text goes out as it is: the stream reads it in place, and lets it go when done.
    auto* owned = new std::shared_ptr<std::string>(std::move(text));
    GBytes* body = g_bytes_new_with_free_func((*owned)->data(), (*owned)->size(),
                                              [](gpointer p) { delete static_cast<std::shared_ptr<std::string>*>(p); }, owned);
    finish(request, body, "application/json");
    g_bytes_unref(body);
    return;
  }
  fail(request, G_IO_ERROR_NOT_FOUND, "not found");
}

}  // namespace velmar::shell

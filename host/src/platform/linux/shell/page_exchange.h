#pragma once
// Bulk data between the page and the host through the page's own scheme. WebKitGTK's message
// channel turns typed arrays and ArrayBuffers into plain objects, and building a large answer as
// JavaScript values holds the window's thread for seconds; a request to the scheme carries bytes
// as they are, streamed without blocking the window.
//
//   POST velmar://app/.host/upload        the body is kept as bytes; the answer is its id, which the
//                                         page then names in its command's "bytes" member;
//   GET  velmar://app/.host/answer/<id>   a large command answer, as JSON text, fetched once.
#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace velmar::shell {

inline constexpr std::string_view kExchangePrefix = "/.host/";

class PageExchange {
 public:
  // Answers a request whose path starts with kExchangePrefix.
  void serve(WebKitURISchemeRequest* request, std::string_view path);

  // The upload with this id, once; nullopt for an id that is unknown or already taken.
  std::optional<core::ByteArray> take_upload(std::string_view id);
  // Keeps a large answer's text for the page to fetch once; returns its id.
  std::string keep_answer(std::string text);

 private:
  struct Upload;
  void receive_upload(WebKitURISchemeRequest* request);
  void serve_answer(WebKitURISchemeRequest* request, std::string_view id);
  void upload_done(const std::shared_ptr<Upload>& upload, bool ok);
  static void read_more(const std::shared_ptr<Upload>& upload);

  template <class T>
  struct Entry {
    std::string id;
    T value;
  };
  // Entries the page never claims (it was reloaded meanwhile) are dropped beyond a few.
  std::deque<Entry<std::shared_ptr<std::vector<std::uint8_t>>>> uploads_;
  std::deque<Entry<std::shared_ptr<std::string>>> answers_;
};

}  // namespace velmar::shell

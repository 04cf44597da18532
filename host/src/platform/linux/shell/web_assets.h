#pragma once
// The built page, Brotli-compressed into the program at build time (see tools/embed_assets.cpp).
#include <glib.h>

#include <cstddef>
#include <span>
#include <string_view>

namespace velmar::shell {

struct PackedAsset {
  std::string_view path;  // "/index.html", "/assets/index-1a2b.js"
  std::size_t offset;     // into the blob
  std::size_t size;       // compressed
  std::size_t decoded_size;
};

// Generated: the table sorted by path, and the blob it points into.
std::span<const PackedAsset> packed_assets();
const unsigned char* packed_assets_blob();

// The decompressed file at `path`, or nullptr when the page has no such file.
GBytes* load_web_asset(std::string_view path);

}  // namespace velmar::shell

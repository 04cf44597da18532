#include "platform/linux/shell/web_assets.h"

#include <brotli/decode.h>

#include <algorithm>

namespace velmar::shell {

GBytes* load_web_asset(std::string_view path) {
  auto assets = packed_assets();
  auto it = std::ranges::lower_bound(assets, path, {}, &PackedAsset::path);
  if (it == assets.end() || it->path != path) return nullptr;
  // Decoded straight into the buffer handed to the web view: one allocation, no copy.
  auto* out = static_cast<uint8_t*>(g_malloc(it->decoded_size ? it->decoded_size : 1));
  size_t decoded = it->decoded_size;
  if (BrotliDecoderDecompress(it->size, packed_assets_blob() + it->offset, &decoded, out) != BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != it->decoded_size) {
    g_free(out);
    return nullptr;
  }
  return g_bytes_new_take(out, decoded);
}

}  // namespace velmar::shell

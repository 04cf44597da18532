/*
 * Draws bytes from the kernel and turns them into hex or into characters of a given alphabet.
 */
#include "core/random.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>
#include <string_view>

namespace velmar::core {

std::vector<std::uint8_t> secure_random_bytes(std::size_t count) {
  std::vector<std::uint8_t> out(count);
  std::size_t filled = 0;
  while (filled < count) {
    // May deliver fewer bytes than asked, so each call continues after the last filled one.
    ssize_t n = getrandom(out.data() + filled, count - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("getrandom failed");
    }
    filled += static_cast<std::size_t>(n);
  }
  return out;
}

std::string to_lower_hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0xF];
  }
  return out;
}

// The alphabet must hold 1 to 256 characters. With 62, limit is 248: bytes 248 to 255 are dropped,
// or the first eight characters would come up more often.
std::string secure_random_string(std::size_t count, std::string_view alphabet) {
  // Rejection sampling keeps every character equally likely.
  const unsigned limit = 256 - (256 % alphabet.size());
  std::string out;
  while (out.size() < count) {
    for (auto b : secure_random_bytes(count * 2)) {
      if (b >= limit) continue;
      out += alphabet[b % alphabet.size()];
      if (out.size() == count) break;
    }
  }
  return out;
}

}  // namespace velmar::core

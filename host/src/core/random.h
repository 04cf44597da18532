#pragma once
// Random data from the operating system's secure generator.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::core {

std::vector<std::uint8_t> secure_random_bytes(std::size_t count);
std::string to_lower_hex(const std::vector<std::uint8_t>& bytes);
// `count` characters drawn uniformly from `alphabet`.
std::string secure_random_string(std::size_t count, std::string_view alphabet);

}  // namespace velmar::core

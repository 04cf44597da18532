#pragma once
// The bridge's access token and the discovery files through which local tools find the bridge.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmar::bridge {

// 32 bytes from the secure random generator as 64 lowercase hex digits.
std::string make_token();

// Byte-for-byte equality whose running time does not depend on where the texts differ.
bool tokens_match(std::string_view given, std::string_view token);

// Replaces mcp-endpoint ("127.0.0.1:<port>") and mcp-token (readable by the user only) in `dir`.
// Errors: "write endpoint: ...", "write token: ...".
std::expected<void, std::string> write_discovery_files(const std::filesystem::path& dir, std::uint16_t port,
                                                       const std::string& token);
// Deletes both files, ignoring every error.
void remove_discovery_files(const std::filesystem::path& dir);

}  // namespace velmar::bridge

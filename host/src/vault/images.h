#pragma once
// Pasted and dropped images, stored in the vault's .images folder under a cleaned, randomised name.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vault/vault_path.h"

namespace velmar::vault {

// Letters and digits of any script and "_" stay; every other character becomes "-".
std::string clean_name_part(std::string_view text);

// Answers the image's vault-relative path, e.g. ".images/photo-k3f9x0aq.png".
Result<std::string> save_image_to_vault(std::string_view root, std::string_view filename,
                                        std::span<const std::uint8_t> data);

}  // namespace velmar::vault

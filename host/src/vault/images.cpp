#include "vault/images.h"

#include <glib.h>

#include <cerrno>

#include "core/paths.h"
#include "core/random.h"
#include "vault/name_check.h"
#include "vault/vault_dir.h"

namespace velmar::vault {

namespace {

bool keeps(gunichar c) {
  if (c == '_' || g_unichar_isalpha(c)) return true;
  switch (g_unichar_type(c)) {
    // Combining marks are part of the letters they sit on (the vowel signs of हिन्दी, say).
    case G_UNICODE_SPACING_MARK:
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
    case G_UNICODE_DECIMAL_NUMBER:
    case G_UNICODE_LETTER_NUMBER:
    case G_UNICODE_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string clean_name_part(std::string_view text) {
  std::string valid = core::utf8_lossy(text);
  std::string out;
  out.reserve(valid.size());
  for (const char* p = valid.c_str(); p < valid.c_str() + valid.size(); p = g_utf8_next_char(p)) {
    const char* next = g_utf8_next_char(p);
    if (keeps(g_utf8_get_char(p))) out.append(p, next);
    else out += '-';
  }
  return out;
}

Result<std::string> save_image_to_vault(std::string_view root_text, std::string_view filename,
                                        std::span<const std::uint8_t> data) {
  auto vault = VaultDir::open(root_text);
  if (!vault) return std::unexpected(vault.error());
  // The last component, whichever separator the page's platform uses.
  if (auto slash = filename.find_last_of("/\\"); slash != std::string_view::npos) filename.remove_prefix(slash + 1);
  if (filename == "." || filename == "..") filename = {};
  std::string_view stem = filename;
  std::string_view extension;
  // A leading dot starts a name, not an extension (".png" is a stem).
  if (auto dot = filename.rfind('.'); dot != std::string_view::npos && dot > 0) {
    stem = filename.substr(0, dot);
    extension = filename.substr(dot + 1);
  }
  std::string clean_stem = stem.empty() ? "image" : clean_name_part(stem);
  // The extension is cleaned as well, so that it can never carry a separator or a NUL.
  std::string clean_extension = extension.empty() ? "png" : lower_case(clean_name_part(extension));

  const fs::path images = ".images";
  // A .images that is a link out of the vault is not written through.
  if (!vault->make_folders(images)) return std::unexpected(std::string("create images dir failed"));

  static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  // The random part makes a taken name unlikely; one is never replaced, another name is drawn.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string random = lower_case(core::secure_random_string(8, alphabet));
    std::string name = clean_stem + "-" + random + "." + clean_extension;
    auto written = vault->create(images / name, bytes);
    if (written) return ".images/" + name;
    if (written.error() != EEXIST) break;
  }
  return std::unexpected(std::string("write failed"));
}

}  // namespace velmar::vault

#pragma once
// The per-user folders the host keeps its files in.
#include <filesystem>
#include <optional>

namespace velmar::platform {

// The per-user local application data folder (not yet joined with the product name).
std::optional<std::filesystem::path> local_app_data_folder();
// The user's documents folder, where earlier versions kept their data.
std::optional<std::filesystem::path> documents_folder();

}  // namespace velmar::platform

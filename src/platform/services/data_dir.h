#pragma once
// Small file helpers for the desktop stand-ins: everything they keep lives in the data
// directory, owner-only, written through the shared safe writes (platform/files/safe_write.h).
#include <filesystem>
#include <optional>
#include <string>

namespace plat::services::datadir {

// Creates the folder (and its parents) with owner-only permissions when missing.
bool ensureDir(const std::filesystem::path& dir);
std::optional<std::string> read(const std::filesystem::path& file);
bool writeAtomic(const std::filesystem::path& file, const std::string& text);
bool append(const std::filesystem::path& file, const std::string& text);

}  // namespace plat::services::datadir

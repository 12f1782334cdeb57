#pragma once
// Small file helpers for the desktop stand-ins: everything they keep lives in the data
// directory, owner-only, and whole-file writes go through a temporary file and a rename.
#include <filesystem>
#include <optional>
#include <string>

namespace plat::services::datadir {

// Creates the folder (and its parents) with owner-only permissions when missing.
bool ensureDir(const std::filesystem::path& dir);
std::optional<std::string> read(const std::filesystem::path& file);
bool writeAtomic(const std::filesystem::path& file, const std::string& text);
bool append(const std::filesystem::path& file, const std::string& text);
// Copies a regular file (not a folder, device or link to one) to an owner-only new file.
bool copyRegular(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace plat::services::datadir

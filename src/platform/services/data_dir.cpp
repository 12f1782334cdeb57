/*
 * Reads whole files and turns the shared file helpers' 0 for success into true. Both writers make
 * the parent folder first and return false without writing if that fails.
 */
#include "platform/services/data_dir.h"

#include "platform/files/safe_write.h"

#include <fstream>
#include <sstream>

namespace plat::services::datadir {

namespace fs = std::filesystem;

bool ensureDir(const fs::path& dir) { return files::makePrivateDir(dir) == 0; }

// An empty file gives an empty string; nullopt means it could not be opened.
std::optional<std::string> read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool writeAtomic(const fs::path& file, const std::string& text) {
  if (!ensureDir(file.parent_path())) return false;
  return files::replaceFile(file, text) == 0;
}

bool append(const fs::path& file, const std::string& text) {
  if (!ensureDir(file.parent_path())) return false;
  return files::appendFile(file, text) == 0;
}

}  // namespace plat::services::datadir

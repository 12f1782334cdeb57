#pragma once
// Shared by the fuzz targets: a scratch data directory per process (in memory where the system
// has one) and a way to put the fuzzer's bytes in a file there.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fuzz {

inline const std::filesystem::path& scratch() {
  static const std::filesystem::path dir = [] {
    std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    std::string t = base + "/tumblecrest-fuzz-XXXXXX";
    if (!::mkdtemp(t.data())) std::abort();
    std::filesystem::path p = t;
    // Left behind only if the fuzzer is killed; one small folder per run.
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(scratch(), ec);
    });
    return p;
  }();
  return dir;
}

inline void put(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

inline void put(const std::filesystem::path& file, const std::string& text) {
  put(file, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace fuzz

// The protected save as read from disk: whole files of any bytes, and JSON lines that the target
// signs with the installation's key so the fuzzer gets past the HMAC into the map's decoding.
#include <openssl/hmac.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_support.h"
#include "platform/files/files.h"

using plat::files::Files;

namespace {

std::string hmacHex(const std::string& key, const std::string& body) {
  unsigned char out[32];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(body.data()), body.size(), out, &len);
  static const char* hex = "0123456789abcdef";
  std::string s;
  for (unsigned i = 0; i < len; ++i) {
    s += hex[out[i] >> 4];
    s += hex[out[i] & 15];
  }
  return s;
}

const std::string& installKey() {
  static const std::string key = [] {
    Files(fuzz::scratch()).saveMap("seed.json", {});
    std::ifstream in(fuzz::scratch() / Files::kKeyFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& key = installKey();
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string file;
  if (data[0] & 1) {
    // Signed: the first byte picks signing, the rest is the JSON line (and whatever follows).
    const auto nl = rest.find('\n');
    const std::string json = rest.substr(0, nl);
    const std::string body = "TUMBLECREST-SAVE 1\n" + json + "\n";
    file = body + hmacHex(key, body) + "\n";
    if (nl != std::string::npos) file += rest.substr(nl + 1);
  } else {
    file = rest;
  }
  fuzz::put(fuzz::scratch() / "GameFiles.json", file);
  Files files(fuzz::scratch());
  const auto load = files.loadMapStatus("GameFiles.json");
  if (load.status == plat::files::LoadStatus::Loaded) {
    // What loads saves again and loads back the same.
    files.setWriteBehind(false);
    if (!files.saveMap("GameFiles.json", load.map)) std::abort();
    if (Files(fuzz::scratch()).loadMap("GameFiles.json") != load.map) std::abort();
  }
  return 0;
}

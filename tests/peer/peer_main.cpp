// A local backend for trying the cloud save on the desktop: the tests' HTTPS peer with the
// backend's routes, run until interrupted. It makes a game identifier and key for this run and
// prints its port and the file of the authority that signed its certificate. It writes the
// settings override of the data folder it is given (owner-only), so the game started over the
// same folder talks to it; records live only as long as the peer runs.
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "peer/backend_peer.h"
#include "peer/peer.h"

namespace {

std::string randomText(std::size_t n) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device rd;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof(kChars) - 2);
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += kChars[pick(rd)];
  return s;
}

int usage() {
  std::cerr << "usage: tumblecrest_peer --data-dir DIR\n"
               "  writes DIR/settings.json naming this peer, then serves until Ctrl+C\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path dataDir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--data-dir") == 0 && i + 1 < argc)
      dataDir = argv[++i];
    else
      return usage();
  }
  if (dataDir.empty()) return usage();

  // Signals are taken by sigwait below, so they must be blocked before the peer's threads start.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  const std::string gameId = randomText(16), gameKey = randomText(16);
  peer::Peer web;
  peer::BackendPeer backend(web, gameId, gameKey);
  std::cout << "port " << web.port() << "\n"
            << "ca file " << web.caFile() << "\n";

  {
    std::error_code ec;
    // The game makes its data folder owner-only; one made here first is made the same way.
    const mode_t old = umask(077);
    std::filesystem::create_directories(dataDir, ec);
    const std::filesystem::path file = dataDir / "settings.json";
    const nlohmann::json s = {
        {"backend", {{"host", backend.host()}, {"gameId", gameId}, {"gameKey", gameKey}}},
        {"net", {{"caFile", web.caFile()}}}};
    std::ofstream out(file, std::ios::trunc);
    out << s.dump(2) << "\n";
    out.close();
    umask(old);
    std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write, ec);
    if (!out) {
      std::cerr << "tumblecrest_peer: cannot write " << file << "\n";
      return 1;
    }
    std::cout << "settings written to " << file.string() << "\n";
  }
  std::cout << "running; Ctrl+C stops it" << std::endl;

  int sig = 0;
  sigwait(&stop, &sig);
  web.stop();
  return 0;
}

#pragma once
// A local HTTPS server for tests: runs on its own thread on 127.0.0.1 with an ephemeral port,
// presents a certificate from a throwaway authority made for it, records every request and
// answers each route as told (a status and body, after a delay, never, a dropped connection).
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace peer {

// A certificate authority that lives as long as the object; its certificate is written as PEM
// to a private temporary folder so an HTTPS client can be pointed at it.
class Authority {
 public:
  explicit Authority(const std::string& commonName = "Tumblecrest Test Authority");
  ~Authority();
  Authority(const Authority&) = delete;
  Authority& operator=(const Authority&) = delete;

  const std::string& caFile() const { return caFile_; }

  struct Issued {
    std::string certPem;
    std::string keyPem;
  };
  // A server certificate for these names (subject alternative names), signed by this authority.
  Issued issue(const std::vector<std::string>& dnsNames,
               const std::vector<std::string>& ipAddresses) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string caFile_;
};

struct Recorded {
  std::string method;
  std::string path;
  std::string target;  // the request target as sent, percent-encoding and all
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

struct Reply {
  int status = 200;
  std::string body = "{}";
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds delay{0};
  bool hang = false;   // never answer (until the peer stops)
  bool close = false;  // drop the connection instead of sending a body

  static Reply json(std::string body, int status = 200);
  static Reply text(std::string body, int status = 200);  // a body that is not JSON
  static Reply never();
  static Reply dropped();
};

struct PeerOptions {
  std::vector<std::string> dnsNames = {"localhost"};
  std::vector<std::string> ipAddresses = {"127.0.0.1"};
};

class Peer {
 public:
  explicit Peer(PeerOptions options = {});
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  int port() const;
  // "https://<host>:<port><path>"
  std::string url(const std::string& path, const std::string& host = "127.0.0.1") const;
  // The authority that signed this peer's certificate.
  const std::string& caFile() const;

  // What a route answers; the last rule for a method and path wins. Unknown routes get 404.
  void on(const std::string& method, const std::string& path, Reply reply);
  void on(const std::string& method, const std::string& path,
          std::function<Reply(const Recorded&)> answer);

  // Answers every request that no rule names (instead of the 404).
  void fallback(std::function<Reply(const Recorded&)> answer);

  std::vector<Recorded> requests() const;
  std::size_t requestCount() const;

  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace peer

/*
 * Runs the HTTPS server on its own thread, with a certificate that a throwaway authority signs
 * while the peer is being built. Every request the handler sees is logged, matched to a rule by
 * exact method and path, answered by that rule and only then delayed, dropped or written out. One
 * mutex guards the log, the rules, the fallback and the stop flag, and is released while a rule
 * runs. Stopping must wake the waiting handlers before joining the server thread.
 */
#include "peer/peer.h"

#include <httplib.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace peer {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string("peer: ") + what); }

EVP_PKEY* makeKey() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) fail("cannot make a key");
  return key;
}

// Issuer is the certificate itself for the self-signed authority. The value uses OpenSSL's
// configuration syntax, so a "critical," prefix marks the extension critical.
void addExt(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Values such as "hash" and "keyid:always" are computed from the certificates set in this
  // context.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) fail("cannot make an extension");
  // Stores a copy, so ext is still freed here.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// Returns an unsigned certificate that the caller owns. The caller adds the extensions and signs
// last, because the signature covers them. A null issuer makes the certificate its own issuer.
X509* makeCert(EVP_PKEY* key, const std::string& cn, X509* issuer) {
  X509* cert = X509_new();
  // The field counts from zero: 2 means X.509 version 3, which extensions require.
  X509_set_version(cert, 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof serial);
  // Keeps the serial below 2^127, so its DER form needs no extra leading zero byte.
  serial[0] &= 0x7F;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
  BN_free(bn);
  // Valid from an hour ago, which tolerates a client clock running slightly behind.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 2 * 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  return cert;
}

std::string pem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  // The data pointer leads into the BIO's own buffer, so the text is copied before the BIO is
  // freed.
  std::string out(data, static_cast<std::size_t>(len));
  BIO_free(bio);
  return out;
}

std::string pem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  // No cipher is given, so the key is written unencrypted.
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  std::string out(data, static_cast<std::size_t>(len));
  BIO_free(bio);
  return out;
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// ---- Authority ----------------------------------------------------------------------------

struct Authority::Impl {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  fs::path dir;
};

Authority::Authority(const std::string& commonName) : impl_(std::make_unique<Impl>()) {
  impl_->key = makeKey();
  impl_->cert = makeCert(impl_->key, commonName, nullptr);
  addExt(impl_->cert, impl_->cert, NID_basic_constraints, "critical,CA:TRUE");
  addExt(impl_->cert, impl_->cert, NID_key_usage, "critical,keyCertSign,cRLSign");
  // Derived from the public key already set. The "keyid:always" extension in issue() reads it from
  // this certificate and would fail without it.
  addExt(impl_->cert, impl_->cert, NID_subject_key_identifier, "hash");
  if (!X509_sign(impl_->cert, impl_->key, EVP_sha256())) fail("cannot sign the authority");

  std::string tmpl = (fs::temp_directory_path() / "tumblecrest-peer-XXXXXX").string();
  // Replaces the X characters in place, so the string must be writable and holds the real folder
  // name afterwards.
  if (!mkdtemp(tmpl.data())) fail("cannot make a temporary folder");
  impl_->dir = tmpl;
  caFile_ = (impl_->dir / "ca.pem").string();
  // The temporary stream closes at the end of this statement, so clients can read the file once
  // construction is done.
  std::ofstream(caFile_) << pem(impl_->cert);
}

Authority::~Authority() {
  X509_free(impl_->cert);
  EVP_PKEY_free(impl_->key);
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(impl_->dir, ec);
}

Authority::Issued Authority::issue(const std::vector<std::string>& dnsNames,
                                   const std::vector<std::string>& ipAddresses) const {
  EVP_PKEY* key = makeKey();
  std::string cn = !dnsNames.empty() ? dnsNames.front()
                   : !ipAddresses.empty() ? ipAddresses.front() : std::string("peer");
  X509* cert = makeCert(key, cn, impl_->cert);
  std::string san;
  for (const auto& d : dnsNames) san += (san.empty() ? "" : ",") + std::string("DNS:") + d;
  for (const auto& ip : ipAddresses) san += (san.empty() ? "" : ",") + std::string("IP:") + ip;
  addExt(cert, impl_->cert, NID_basic_constraints, "critical,CA:FALSE");
  addExt(cert, impl_->cert, NID_key_usage, "critical,digitalSignature,keyEncipherment");
  addExt(cert, impl_->cert, NID_ext_key_usage, "serverAuth");
  addExt(cert, impl_->cert, NID_authority_key_identifier, "keyid:always");
  if (!san.empty()) addExt(cert, impl_->cert, NID_subject_alt_name, san);
  if (!X509_sign(cert, impl_->key, EVP_sha256())) fail("cannot sign the server certificate");
  Issued out{pem(cert), pem(key)};
  X509_free(cert);
  EVP_PKEY_free(key);
  return out;
}

// ---- Reply --------------------------------------------------------------------------------

Reply Reply::json(std::string body, int status) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

Reply Reply::text(std::string body, int status) {
  Reply r = json(std::move(body), status);
  r.contentType = "text/plain";
  return r;
}

Reply Reply::never() {
  Reply r;
  // When the peer stops, the wait ends and the handler goes on to write the default 200 reply.
  r.hang = true;
  return r;
}

Reply Reply::dropped() {
  Reply r;
  r.close = true;
  return r;
}

// ---- Peer ---------------------------------------------------------------------------------

struct Peer::Impl {
  Authority authority;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;

  mutable std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  std::map<std::pair<std::string, std::string>, std::function<Reply(const Recorded&)>> rules;
  std::vector<Recorded> recorded;
  std::function<Reply(const Recorded&)> otherwise;

  void handle(const httplib::Request& req, httplib::Response& res) {
    Recorded rec;
    rec.method = req.method;
    rec.path = req.path;
    rec.target = req.target;
    rec.body = req.body;
    // Lower case gives rules one spelling to look up. A repeated header keeps a single value.
    for (const auto& [k, v] : req.headers) rec.headers[lower(k)] = v;

    std::function<Reply(const Recorded&)> rule;
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Logged before the rule runs, so a rule that reads requestCount() counts its own request.
      recorded.push_back(rec);
      auto it = rules.find({req.method, req.path});
      // Copied so it can run unlocked: a rule may then call on() or requests() without deadlock,
      // and replacing it does not disturb a call in progress.
      if (it != rules.end()) rule = it->second;
      else if (otherwise) rule = otherwise;
    }
    Reply reply = rule ? rule(rec) : Reply::json(R"({"message":"no such route"})", 404);

    {
      // Waiting releases the mutex, so other requests proceed. The stop flag ends both waits
      // early, and hang takes precedence over delay.
      std::unique_lock<std::mutex> lock(mutex);
      if (reply.hang)
        wake.wait(lock, [&] { return stopping; });
      else if (reply.delay.count() > 0)
        wake.wait_for(lock, reply.delay, [&] { return stopping; });
    }
    // Checked after the wait, so a reply can be delayed and then dropped. Its own status, headers
    // and body are ignored.
    if (reply.close) {
      // The headers may leave, but the promised body never comes: the client sees the
      // connection end under it.
      res.status = 200;
      res.set_content_provider(
          1024, "application/json",
          [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
      return;
    }
    res.status = reply.status;
    for (const auto& [k, v] : reply.headers) res.set_header(k.c_str(), v);
    res.set_content(reply.body, reply.contentType.c_str());
  }
};

Peer::Peer(PeerOptions options) : impl_(std::make_unique<Impl>()) {
  Authority::Issued issued = impl_->authority.issue(options.dnsNames, options.ipAddresses);
  // The BIO reads the PEM text in place, so issued must outlive it.
  BIO* cb = BIO_new_mem_buf(issued.certPem.data(), static_cast<int>(issued.certPem.size()));
  X509* cert = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
  BIO_free(cb);
  BIO* kb = BIO_new_mem_buf(issued.keyPem.data(), static_cast<int>(issued.keyPem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
  BIO_free(kb);
  if (!cert || !key) fail("cannot read the issued certificate");
  impl_->server = std::make_unique<httplib::SSLServer>(cert, key);
  // The server's TLS context holds its own references by now.
  X509_free(cert);
  EVP_PKEY_free(key);
  if (!impl_->server->is_valid()) fail("the TLS server did not start");

  auto h = [this](const httplib::Request& req, httplib::Response& res) { impl_->handle(req, res); };
  impl_->server->Get(".*", h);
  impl_->server->Post(".*", h);
  impl_->server->Put(".*", h);
  impl_->server->Delete(".*", h);
  impl_->server->Patch(".*", h);
  // One request per connection: a stop never waits for an idle keep-alive connection.
  impl_->server->set_keep_alive_max_count(1);

  // Binding before the thread starts makes port() valid as soon as the constructor returns.
  impl_->port = impl_->server->bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) fail("cannot bind to 127.0.0.1");
  impl_->thread = std::thread([this] { impl_->server->listen_after_bind(); });
}

Peer::~Peer() { stop(); }

// Must not be called from a rule, since the join would wait for that same rule. A repeated call,
// as from the destructor, finds no thread left to join.
void Peer::stop() {
  {
    // Setting the flag under the lock keeps a handler that is about to wait from missing the
    // wake-up.
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  if (impl_->server) impl_->server->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

int Peer::port() const { return impl_->port; }

// The path is appended unchanged and needs its leading slash. The host should be one of the names
// in the certificate.
std::string Peer::url(const std::string& path, const std::string& host) const {
  return "https://" + host + ":" + std::to_string(impl_->port) + path;
}

const std::string& Peer::caFile() const { return impl_->authority.caFile(); }

void Peer::on(const std::string& method, const std::string& path, Reply reply) {
  on(method, path, [reply](const Recorded&) { return reply; });
}

void Peer::on(const std::string& method, const std::string& path,
              std::function<Reply(const Recorded&)> answer) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->rules[{method, path}] = std::move(answer);
}

void Peer::fallback(std::function<Reply(const Recorded&)> answer) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // An empty function brings back the 404.
  impl_->otherwise = std::move(answer);
}

std::vector<Recorded> Peer::requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->recorded;
}

std::size_t Peer::requestCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->recorded.size();
}

}  // namespace peer

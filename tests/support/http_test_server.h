#ifndef BRENVO_TESTS_SUPPORT_HTTP_TEST_SERVER_H_
#define BRENVO_TESTS_SUPPORT_HTTP_TEST_SERVER_H_

// An ordinary HTTP (or HTTPS) server for tests: cpp-httplib on 127.0.0.1, on a port the
// system gives, started by the test and stopped with it. Routes are added before Start().

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace brenvo {

class HttpTestServer {
 public:
  HttpTestServer() : server_(std::make_unique<httplib::Server>()) {}
  // An HTTPS server with the certificate and key in PEM files.
  HttpTestServer(const std::filesystem::path& certificate, const std::filesystem::path& key)
      : server_(std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str())) {}
  ~HttpTestServer() { Stop(); }
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  httplib::Server& server() { return *server_; }

  void Start() {
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the test server found no port");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    for (int i = 0; i < 500 && !server_->is_running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  void Stop() {
    if (thread_.joinable()) {
      server_->stop();
      thread_.join();
    }
  }

  int port() const { return port_; }
  // "http://127.0.0.1:PORT" followed by `path`.
  std::string Url(const std::string& path = "/") const {
    return std::string(dynamic_cast<httplib::SSLServer*>(server_.get()) ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

// A self-signed certificate for 127.0.0.1 made with the openssl tool, in `folder`
// (cert.pem, key.pem). False when the tool failed.
inline bool MakeTestCertificate(const std::filesystem::path& folder) {
  const std::string command =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
      " -addext subjectAltName=IP:127.0.0.1 -keyout '" + (folder / "key.pem").string() +
      "' -out '" + (folder / "cert.pem").string() + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace brenvo

#endif  // BRENVO_TESTS_SUPPORT_HTTP_TEST_SERVER_H_

#ifndef BRENVO_WEB_HTTP_TRANSFER_H_
#define BRENVO_WEB_HTTP_TRANSFER_H_

// One HTTP or HTTPS exchange on libcurl, shared by both request paths of the web client:
// a request as the path has prepared it (its headers are sent as given, nothing is added
// that a server would see beyond what HTTP/1.1 needs), a time limit, a stop flag that ends
// the transfer within a few tens of milliseconds, bounded headers and body, redirects
// followed, and a failure that names its reason instead of hiding it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/stop_flag.h"

namespace brenvo {

// Why an exchange gave nothing.
enum class FetchFailure {
  kNone,
  kBadAddress,         // not an http or https address, or one that cannot be parsed
  kUnsupportedMethod,  // a method other than GET and POST
  kDns,                // the host name is not known
  kRefused,            // nothing accepts connections there
  kTimeout,            // the time limit passed
  kTls,                // the secure connection failed (certificate, handshake)
  kTooLarge,           // the headers or the body passed their bound
  kRedirects,          // more redirects than the bound
  kProtocol,           // a reply that is not HTTP, or a connection broken mid-reply
  kStopped,            // the stop flag was set
  kOther,
};

// A short Chinese text for a status bar ("超时", "连接被拒绝", ...); empty for kNone.
std::string_view FetchFailureText(FetchFailure failure);

// What an exchange gave. On failure the body is empty, as every tool expects of a page that
// could not be fetched; the headers are those received before the failure.
struct FetchOutcome {
  std::string body;
  std::string headers;  // the raw header block of the last response, lines ending in CR LF
  long status = 0;      // the HTTP status of the last response (the exchange ignores it)
  FetchFailure failure = FetchFailure::kNone;
  std::string detail;  // libcurl's own words, for a log

  bool ok() const { return failure == FetchFailure::kNone; }
  // The failure's text (empty when ok), for a tool's status text.
  std::string Reason() const;
  // Whether the server answered with an error page (status 400 and above); a tool that
  // wants a page of content treats it as a failure, one of 500 and above as worth a retry.
  bool ErrorStatus() const { return ok() && status >= 400; }
  bool ServerErrorStatus() const { return ok() && status >= 500; }
};

// "服务器返回错误 503" and the like, for a log.
std::string ErrorStatusText(long status);

// The bounds every exchange keeps.
inline constexpr std::size_t kMaxBodyBytes = 64u << 20;
inline constexpr std::size_t kMaxHeaderBytes = 64u << 10;
inline constexpr long kMaxRedirects = 10;

// An address as an exchange sends it: leading and trailing spaces trimmed, "http://" put in
// front of one without a scheme, and spaces, control characters and bytes beyond ASCII after
// the host percent-encoded (UTF-8). Nothing when it is empty after trimming.
std::string NormalizeAddress(std::string_view address);

// The host of an address in lower case, without port and user ("" when it has none).
std::string HostOf(std::string_view address);

// Whether an address names an http or https resource (its scheme in any letter case): the
// only addresses the client fetches.
bool IsWebAddress(std::string_view address);

// A host name as DNS carries it: every label with characters beyond ASCII in its Punycode
// form ("xn--..."), the ideographic full stops read as dots. Whatever the process's locale.
// Nothing when a label cannot be converted (damaged UTF-8).
std::optional<std::string> AsciiHostName(std::string_view host);

// How an exchange reaches its server.
enum class ProxyMode {
  kDirect,       // no proxy, whatever the environment says
  kEnvironment,  // the environment's http_proxy / https_proxy / no_proxy
  kNamed,        // the proxy in `proxy`
};

struct TransferRequest {
  std::string url;  // already normalized
  bool post = false;
  std::string body;                  // sent when `post`
  std::vector<std::string> headers;  // "Name: value" lines; "Name:" removes libcurl's own
  ProxyMode proxy_mode = ProxyMode::kDirect;
  std::string proxy;
  std::string user;
  std::string password;
  std::int64_t timeout_ms = 90'000;
  // A PEM file of certificates to trust instead of the system's store ("": the system's).
  std::string ca_file;
  // Keep and send cookies in the process-wide store of the worker-thread path.
  bool shared_cookie_store = false;
};

// A reusable libcurl handle pair: exchanges on one connection keep its open connections,
// so that requests to the same host in a row do not connect again. Not for two threads at
// once.
class HttpConnection {
 public:
  HttpConnection();
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  FetchOutcome Perform(const TransferRequest& request, const StopFlag* stop);

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
};

}  // namespace brenvo

#endif  // BRENVO_WEB_HTTP_TRANSFER_H_

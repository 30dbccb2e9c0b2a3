#ifndef BRENVO_WEB_WEB_SESSION_H_
#define BRENVO_WEB_WEB_SESSION_H_

// The shared-request path: one session for the whole program, reused for every request so
// that requests to the same host keep their connection, and a cookie text it can carry from
// one request to the next. Requests from several background jobs may run at once; each
// takes a connection of its own from the session's pool.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/stop_flag.h"
#include "encoding/text_encoding.h"
#include "web/http_transfer.h"

namespace brenvo {

inline constexpr char kSessionAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)";

// RequestText's own codes beside the charset codes: the body read as system-code-page text
// unchanged, and the body decoded by the charset its response names (else UTF-8).
inline constexpr int kBodyAsAnsi = -1;
inline constexpr int kBodyByResponseCharset = -2;

struct SessionRequest {
  std::string url;         // trimmed; "http://" put in front of one without a scheme
  std::string post_text;   // a POST when this or `post_bytes` is not empty
  std::string post_bytes;  // sent in place of `post_text` when not empty
  double timeout_seconds = 0;
  std::string proxy;       // "" or "-1": direct; "IE": the environment's proxy; else named
  bool synchronous = false;
  std::string referer;     // "": the address itself
  // In: the cookie text to send ("" takes the session's stored cookies, "-1" sends an empty
  // Cookie header). Out: what was sent. May be null.
  std::string* cookies = nullptr;
  bool update_cookies = false;  // the stored cookies become the response's
  // Further "Name: value" lines; one that names a header of the request replaces it.
  std::vector<std::string> extra_headers;
};

class WebSession {
 public:
  // `ca_file`: certificates to trust instead of the system's store ("": the system's).
  explicit WebSession(std::string ca_file = {});
  ~WebSession();
  WebSession(const WebSession&) = delete;
  WebSession& operator=(const WebSession&) = delete;

  // The exchange with its reason on failure (then the body is empty).
  FetchOutcome Request(const SessionRequest& request, const StopFlag* stop = nullptr);
  // The body bytes (empty on failure).
  std::string RequestBytes(const SessionRequest& request, const StopFlag* stop = nullptr);
  // The body as text (UTF-8) by `charset_code`: a CharsetCode, kBodyAsAnsi or
  // kBodyByResponseCharset. `outcome` (may be null) receives the exchange without its body.
  std::string RequestText(const SessionRequest& request, int charset_code,
                          const StopFlag* stop = nullptr, FetchOutcome* outcome = nullptr);

  std::string StoredCookies() const;

  // The time limit of a request in milliseconds, by its timeout and mode.
  static std::int64_t TimeLimitMs(double timeout_seconds, bool synchronous);
  // The header lines a request sends.
  static std::vector<std::string> HeaderLines(const SessionRequest& request,
                                              const std::string& cookies);
  // The cookie text of a response's header block: every "Set-Cookie:" line, joined by "; ".
  static std::string CookiesOfResponse(std::string_view headers);
  // The body as text by a charset code (see RequestText).
  static std::string BodyText(std::string_view body, std::string_view headers, int charset_code);

 private:
  std::unique_ptr<HttpConnection> TakeConnection();
  void ReturnConnection(std::unique_ptr<HttpConnection> connection);

  std::string ca_file_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<HttpConnection>> idle_;
  std::string stored_cookies_;
};

}  // namespace brenvo

#endif  // BRENVO_WEB_WEB_SESSION_H_

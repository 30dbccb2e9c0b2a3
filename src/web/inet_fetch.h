#ifndef BRENVO_WEB_INET_FETCH_H_
#define BRENVO_WEB_INET_FETCH_H_

// The worker-thread request path: one session per request, with the agent and headers of a
// browser of the old kind, and a cookie store the whole process shares per host. The call
// blocks its thread until the exchange ends, so a window makes it from a background job;
// the stop flag ends it within a few tens of milliseconds.

#include <cstdint>
#include <string>

#include "core/stop_flag.h"
#include "web/http_transfer.h"

namespace brenvo {

inline constexpr char kInetAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
inline constexpr char kInetAccept[] =
    "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";

struct InetRequest {
  std::string url;          // "http://" is put in front of an address without a scheme
  std::string method;       // "" or "GET", or "POST" (either case); others are refused
  std::string proxy;        // "" (or only spaces): direct; "IE": the environment's proxy
  std::string user;         // sent only when not blank
  std::string password;
  std::string headers;      // extra header lines, each ending in CR LF
  std::string body;         // the POST body
  int timeout_seconds = 0;  // 0: 90 seconds
  std::string ca_file;      // certificates to trust instead of the system's ("" the system's)
};

// The request's header lines as sent: the caller's lines, then "Accept", "Referer" (the
// address as given) and "Accept-Language: zh-cn", each only when the caller's lines do not
// name it already; a POST with a body adds the form content type when none is named.
std::vector<std::string> InetHeaderLines(const InetRequest& request);

// The exchange with its reason on failure (then the body is empty).
FetchOutcome InetFetch(const InetRequest& request, const StopFlag* stop = nullptr);

// The body, or empty bytes on any failure; `response_headers` receives the raw header block.
std::string InetFetchBytes(const InetRequest& request, std::string* response_headers = nullptr,
                           const StopFlag* stop = nullptr);
// The body up to its first zero byte, without any charset conversion.
std::string InetFetchText(const InetRequest& request, std::string* response_headers = nullptr,
                          const StopFlag* stop = nullptr);

}  // namespace brenvo

#endif  // BRENVO_WEB_INET_FETCH_H_

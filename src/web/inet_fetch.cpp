/*
 * Turns a worker-thread request into one libcurl exchange. InetFetch checks the method, normalizes
 * the address, builds the header lines through InetHeaderLines, adds the agent, turns the proxy
 * text into a proxy mode and runs the request on a fresh HttpConnection. InetFetchBytes and
 * InetFetchText wrap InetFetch for callers that want only the body; InetFetchText also cuts the
 * body at its first zero byte. The helpers split the caller's header text into lines and match
 * header names without regard to case.
 */
#include "web/inet_fetch.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace brenvo {
namespace {

// The cast to unsigned char keeps bytes beyond ASCII from reaching std::tolower as negative
// values.
std::string AsciiLower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// CR and LF each end a line, so "a\r\nb" gives an empty piece between them. That piece is dropped
// with the blank and space-only lines, and the kept lines keep their leading spaces.
std::vector<std::string> SplitHeaderLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.find_first_not_of(" \t") != std::string_view::npos) lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

// Whether a line among `lines` is the header `name` (compared without regard to case).
bool Names(const std::vector<std::string>& lines, std::string_view name) {
  // The colon is part of the match, so asking for "Accept" does not match the line
  // "Accept-Language: x".
  const std::string wanted = AsciiLower(name) + ":";
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    const auto first = line.find_first_not_of(" \t");
    return first != std::string::npos && AsciiLower(line.substr(first)).starts_with(wanted);
  });
}

// The address becomes a header value, and removing its line breaks keeps it from splitting the
// header into more lines.
std::string WithoutLineBreaks(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}

}  // namespace

std::vector<std::string> InetHeaderLines(const InetRequest& request) {
  std::vector<std::string> lines = SplitHeaderLines(request.headers);
  // A copy taken before anything is added, so each check below sees only the caller's own headers.
  const std::vector<std::string> callers = lines;
  if (!Names(callers, "Accept")) lines.push_back(std::string("Accept: ") + kInetAccept);
  if (!Names(callers, "Referer")) lines.push_back("Referer: " + WithoutLineBreaks(request.url));
  if (!Names(callers, "Accept-Language")) lines.emplace_back("Accept-Language: zh-cn");
  const std::string method = AsciiLower(request.method);
  if (method == "post" && !Names(callers, "Content-Type")) {
    // libcurl would name the form type of its own for an empty body too; the request names
    // it only for a body.
    lines.emplace_back(request.body.empty() ? "Content-Type:"
                                            : "Content-Type: application/x-www-form-urlencoded");
  }
  return lines;
}

FetchOutcome InetFetch(const InetRequest& request, const StopFlag* stop) {
  const std::string method = AsciiLower(request.method);
  // An empty method counts as GET. Any other method fails with kUnsupportedMethod before a
  // connection is made, and the method text as given goes into detail.
  if (!method.empty() && method != "get" && method != "post") {
    FetchOutcome outcome;
    outcome.failure = FetchFailure::kUnsupportedMethod;
    outcome.detail = request.method;
    return outcome;
  }
  TransferRequest transfer;
  transfer.url = NormalizeAddress(request.url);
  transfer.post = method == "post";
  transfer.body = request.body;
  transfer.headers = InetHeaderLines(request);
  // The agent line is added after InetHeaderLines without any check of the caller's lines.
  transfer.headers.push_back(std::string("User-Agent: ") + kInetAgent);
  std::string proxy;
  // Every space is removed, so " IE " selects the environment's proxy and a text of only spaces
  // means a direct connection.
  for (const char c : request.proxy) {
    if (c != ' ') proxy += c;
  }
  if (proxy == "IE") {
    transfer.proxy_mode = ProxyMode::kEnvironment;
  } else if (!proxy.empty()) {
    transfer.proxy_mode = ProxyMode::kNamed;
    transfer.proxy = proxy;
  }
  // An empty user or password, or one of only spaces, is left out of the transfer.
  const bool blank_user = request.user.find_first_not_of(' ') == std::string::npos;
  const bool blank_password = request.password.find_first_not_of(' ') == std::string::npos;
  if (!blank_user) transfer.user = request.user;
  if (!blank_password) transfer.password = request.password;
  // Zero or negative seconds fall back to 90, so 0 gives 90 000 ms and 30 gives 30 000 ms. The
  // widening cast comes before the multiplication.
  transfer.timeout_ms =
      static_cast<std::int64_t>(request.timeout_seconds > 0 ? request.timeout_seconds : 90) *
      1000;
  transfer.ca_file = request.ca_file;
  // Every request on this path keeps and sends cookies in the process-wide store.
  transfer.shared_cookie_store = true;

  // A new connection for each call, so no open connection is kept from one request to the next.
  HttpConnection connection;  // one session per request
  return connection.Perform(transfer, stop);
}

std::string InetFetchBytes(const InetRequest& request, std::string* response_headers,
                           const StopFlag* stop) {
  FetchOutcome outcome = InetFetch(request, stop);
  // The headers are handed over even on failure, holding whatever arrived before it.
  if (response_headers != nullptr) *response_headers = std::move(outcome.headers);
  return std::move(outcome.body);
}

std::string InetFetchText(const InetRequest& request, std::string* response_headers,
                          const StopFlag* stop) {
  std::string body = InetFetchBytes(request, response_headers, stop);
  // "ab\0cd" becomes "ab"; the remaining bytes are left unconverted.
  const auto zero = body.find('\0');
  if (zero != std::string::npos) body.resize(zero);
  return body;
}

}  // namespace brenvo

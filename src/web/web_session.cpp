/*
 * A WebSession turns a SessionRequest into a transfer, runs it on a pooled HttpConnection and
 * decodes the reply. Request builds the headers, with caller extras replacing same-named defaults,
 * then picks the time limit and proxy, and, when asked, replaces the stored cookies with those the
 * response set. The mutex guards the idle connection list and the stored cookies, so several
 * requests can share one session. RequestText adds BodyText, which chooses among system-code-page,
 * response-charset and detected decoding, with a GB18030 fallback for pages whose declared charset
 * fails.
 */
#include "web/web_session.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/utf8.h"

namespace brenvo {
namespace {

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string WithoutLineBreaks(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}

// The charset a response's Content-Type names ("" when none).
std::string ResponseCharset(std::string_view headers) {
  const std::string lower = AsciiLower(headers);
  std::size_t line_start = 0;
  while (line_start < lower.size()) {
    std::size_t line_end = lower.find('\n', line_start);
    if (line_end == std::string::npos) line_end = lower.size();
    const std::string_view line = std::string_view(lower).substr(line_start, line_end - line_start);
    if (line.starts_with("content-type:")) {
      const auto at = line.find("charset=");
      if (at != std::string_view::npos) {
        std::string_view value = line.substr(at + 8);
        if (!value.empty() && value.front() == '"') value.remove_prefix(1);
        // The value comes back lower-cased and ends at ";", a blank, a CR or a quote:
        // "Content-Type: text/html; charset="GBK"" yields "gbk".
        return std::string(value.substr(0, value.find_first_of("; \t\r\"'")));
      }
    }
    line_start = line_end + 1;
  }
  return {};
}

// Called only for the three declared charsets, so anything other than UTF-8 and Big5 is checked as
// Big5-HKSCS.
bool DecodesCleanly(std::string_view body, CharsetCode code) {
  if (code == CharsetCode::kUtf8) return IsValidUtf8(body);
  return ConvertCharset(body, code == CharsetCode::kBig5 ? "BIG5" : "BIG5-HKSCS", "UTF-8")
      .has_value();
}

void TruncateAtZero(std::string& text) {
  const auto zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
}

}  // namespace

WebSession::WebSession(std::string ca_file) : ca_file_(std::move(ca_file)) {}
WebSession::~WebSession() = default;

std::int64_t WebSession::TimeLimitMs(double timeout_seconds, bool synchronous) {
  constexpr double kTiny = 1e-7;
  if (synchronous) {
    // Four phases (resolve, connect, send, receive) of a quarter of the timeout each, or
    // 10 seconds each when none is given.
    if (std::fabs(timeout_seconds + 1) > kTiny && timeout_seconds > kTiny) {
      // A positive timeout gives its milliseconds, at least 1 (2.5 s gives 2500); zero, a negative
      // value or -1 gives 40 000.
      return std::max<std::int64_t>(1, std::llround(timeout_seconds * 1000));
    }
    return 40'000;
  }
  // The wait for the response: the timeout, or 40 seconds below one second.
  if (timeout_seconds < 1) return 40'000;
  return std::llround(timeout_seconds * 1000);
}

std::vector<std::string> WebSession::HeaderLines(const SessionRequest& request,
                                                 const std::string& cookies) {
  std::vector<std::string> lines;
  const std::string url = Trimmed(request.url);
  // Line breaks are removed from every header value, so a value cannot start a further header
  // line; an empty referer falls back to the trimmed address.
  lines.push_back("Referer: " + WithoutLineBreaks(request.referer.empty() ? url : request.referer));
  lines.emplace_back("Content-Type: application/x-www-form-urlencoded");
  lines.push_back(std::string("User-Agent: ") + kSessionAgent);
  // A cookie string of "-1" sends an empty Cookie header instead of none.
  if (cookies == "-1") {
    lines.emplace_back("Cookie;");  // libcurl's form of a header with an empty value
  } else if (!cookies.empty()) {
    lines.push_back("Cookie: " + WithoutLineBreaks(cookies));
  }
  for (const std::string& extra : request.extra_headers) {
    const auto colon = extra.find(':');
    // Extras without a name are skipped. A named one removes every earlier line of that name,
    // case-insensitively, whether default or a prior extra, so the last of several wins.
    if (colon == std::string::npos || colon == 0) continue;
    const std::string name = AsciiLower(extra.substr(0, colon));
    std::erase_if(lines, [&](const std::string& line) {
      const std::string lower = AsciiLower(line);
      // "Name;" is libcurl's form of an empty header.
      return lower.starts_with(name + ":") || lower == name + ";";
    });
    lines.push_back(WithoutLineBreaks(extra));
  }
  return lines;
}

std::string WebSession::CookiesOfResponse(std::string_view headers) {
  std::string joined;
  std::size_t start = 0;
  while (start < headers.size()) {
    std::size_t end = headers.find('\n', start);
    if (end == std::string_view::npos) end = headers.size();
    std::string_view line = headers.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Each value is kept whole, attributes included, and followed by "; ": "Set-Cookie: a=1;
    // Path=/" adds "a=1; Path=/; ". With no such lines the result is "".
    if (AsciiLower(line.substr(0, 11)) == "set-cookie:") {
      std::string_view value = line.substr(11);
      if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      joined.append(value);
      joined.append("; ");
    }
    start = end + 1;
  }
  return joined;
}

std::string WebSession::BodyText(std::string_view body, std::string_view headers,
                                 int charset_code) {
  if (charset_code == kBodyAsAnsi) return FromAnsiBytes(body);
  if (charset_code == kBodyByResponseCharset) {
    // A response charset that converts wins; otherwise bytes that are not valid UTF-8 are tried as
    // GB18030 before the final fallback.
    const std::string charset = ResponseCharset(headers);
    if (!charset.empty()) {
      if (auto text = ConvertCharset(body, charset, "UTF-8")) return *text;
    }
    if (!IsValidUtf8(body)) {
      if (auto text = ConvertCharset(body, "GB18030", "UTF-8")) return *text;
    }
    return Utf16ToUtf8(Utf8ToUtf16(body));
  }
  // Codes 0 to 6 map directly onto CharsetCode; any other value that is not one of the two special
  // codes means detection.
  const CharsetCode code = charset_code >= 0 && charset_code <= 6
                               ? static_cast<CharsetCode>(charset_code)
                               : CharsetCode::kDetect;
  DecodedText decoded = DecodeBytes(body, code);
  // A page whose declared charset (its meta, or the user's choice) does not decode it
  // cleanly while GB18030 does is a GBK page that lies about itself. (The other way round, a
  // page said to be GBK that is valid UTF-8, is read as UTF-8 by the decoder already.) A
  // byte-order mark is no lie.
  const bool declared = decoded.used == CharsetCode::kUtf8 || decoded.used == CharsetCode::kBig5 ||
                        decoded.used == CharsetCode::kBig5Hkscs;
  // Clean UTF-8 decodes to itself: such a page costs one comparison, no second decoding.
  if (declared && std::string_view(decoded.text) != body && !body.starts_with("\xEF\xBB\xBF") &&
      !DecodesCleanly(body, decoded.used)) {
    if (auto text = ConvertCharset(body, "GB18030", "UTF-8")) {
      TruncateAtZero(*text);
      return std::move(*text);
    }
  }
  return std::move(decoded.text);
}

std::unique_ptr<HttpConnection> WebSession::TakeConnection() {
  {
    // Only the idle list is locked, and a new connection is created outside the lock. Connections
    // are reused last in, first out.
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      auto connection = std::move(idle_.back());
      idle_.pop_back();
      return connection;
    }
  }
  return std::make_unique<HttpConnection>();
}

void WebSession::ReturnConnection(std::unique_ptr<HttpConnection> connection) {
  std::lock_guard lock(mutex_);
  idle_.push_back(std::move(connection));
}

std::string WebSession::StoredCookies() const {
  std::lock_guard lock(mutex_);
  return stored_cookies_;
}

FetchOutcome WebSession::Request(const SessionRequest& request, const StopFlag* stop) {
  // A caller's non-empty cookie string is used as it is. Otherwise the stored cookies are used
  // and, when the caller passed a string, copied into it.
  std::string cookies = request.cookies != nullptr ? *request.cookies : std::string();
  if (cookies.empty()) {
    cookies = StoredCookies();
    if (request.cookies != nullptr) *request.cookies = cookies;
  }

  TransferRequest transfer;
  transfer.url = NormalizeAddress(request.url);
  // Either kind of body makes the request a POST, and raw bytes win over text when both are given.
  transfer.post = !request.post_text.empty() || !request.post_bytes.empty();
  if (transfer.post) {
    transfer.body = !request.post_bytes.empty() ? request.post_bytes : request.post_text;
  }
  transfer.headers = HeaderLines(request, cookies);
  transfer.timeout_ms = TimeLimitMs(request.timeout_seconds, request.synchronous);
  // An empty proxy or "-1" leaves the transfer's default proxy mode, "IE" takes the proxy from the
  // environment, and anything else is used as the proxy name.
  if (!request.proxy.empty() && request.proxy != "-1") {
    if (request.proxy == "IE") {
      transfer.proxy_mode = ProxyMode::kEnvironment;
    } else {
      transfer.proxy_mode = ProxyMode::kNamed;
      transfer.proxy = request.proxy;
    }
  }
  transfer.ca_file = ca_file_;

  std::unique_ptr<HttpConnection> connection = TakeConnection();
  FetchOutcome outcome = connection->Perform(transfer, stop);
  // A connection that saw a failed exchange is not used again: a broken reply can leave
  // libcurl's state for that connection unsound.
  if (outcome.ok()) ReturnConnection(std::move(connection));

  // The stored cookies are replaced, not merged, even after a failed request: a response with no
  // Set-Cookie lines clears them.
  if (request.update_cookies) {
    std::string received = CookiesOfResponse(outcome.headers);
    std::lock_guard lock(mutex_);
    stored_cookies_ = std::move(received);
  }
  return outcome;
}

std::string WebSession::RequestBytes(const SessionRequest& request, const StopFlag* stop) {
  return std::move(Request(request, stop).body);
}

std::string WebSession::RequestText(const SessionRequest& request, int charset_code,
                                    const StopFlag* stop, FetchOutcome* outcome) {
  FetchOutcome result = Request(request, stop);
  std::string text = BodyText(result.body, result.headers, charset_code);
  if (outcome != nullptr) {
    // The raw body is cleared before the outcome is handed out, since the decoded text is returned
    // instead.
    result.body.clear();
    *outcome = std::move(result);
  }
  return text;
}

}  // namespace brenvo

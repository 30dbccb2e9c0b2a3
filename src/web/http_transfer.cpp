#include "web/http_transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

namespace brenvo {
namespace {

void InitialiseCurl() {
  // curl_global_init is not thread-safe, so call_once runs it once even when connections are made
  // on several threads at the same time.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The cookie store of the worker-thread path: one for the whole process, so that a cookie
// one request receives goes with the later requests to the same host.
class SharedCookieStore {
 public:
  static CURLSH* Handle() {
    static SharedCookieStore store;
    return store.share_;
  }

 private:
  SharedCookieStore() {
    share_ = curl_share_init();
    // libcurl calls these callbacks around each access to the shared data, with this object as
    // their user data, so easy handles on different threads can use the cookies at once.
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &Lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &Unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  }
  // Lives as long as the process: requests may still run while static objects go away.

  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<SharedCookieStore*>(self)->locks_[Slot(data)].lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<SharedCookieStore*>(self)->locks_[Slot(data)].unlock();
  }
  // One mutex per kind of shared data; a kind above the last known one falls into the last slot
  // rather than past the array.
  static std::size_t Slot(curl_lock_data data) {
    return std::min<std::size_t>(static_cast<std::size_t>(data), kSlots - 1);
  }

  static constexpr std::size_t kSlots = CURL_LOCK_DATA_LAST + 1;
  CURLSH* share_ = nullptr;
  std::array<std::mutex, kSlots> locks_;
};

// What the callbacks collect during one exchange.
struct Collector {
  std::string body;
  std::string headers;
  // Set by a callback that refused data for exceeding a limit; libcurl then reports only a write
  // error, so FailureOf checks this flag before the code.
  bool too_large = false;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* collector = static_cast<Collector*>(user);
  const std::size_t bytes = size * count;
  // The limit is checked before appending, so the body never holds more than kMaxBodyBytes.
  if (collector->body.size() + bytes > kMaxBodyBytes) {
    collector->too_large = true;
    return 0;  // ends the transfer with a write error
  }
  collector->body.append(data, bytes);
  return bytes;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* collector = static_cast<Collector*>(user);
  const std::size_t bytes = size * count;
  const std::string_view line(data, bytes);
  // Each response of a redirect chain starts with its status line: keep only the last one.
  if (line.starts_with("HTTP/")) collector->headers.clear();
  // The limit counts only the headers of the current response, since the clear above has just
  // dropped those of earlier ones.
  if (collector->headers.size() + bytes > kMaxHeaderBytes) {
    collector->too_large = true;
    return 0;
  }
  collector->headers.append(line);
  return bytes;
}

FetchFailure FailureOf(CURLcode code, const Collector& collector) {
  if (collector.too_large) return FetchFailure::kTooLarge;
  switch (code) {
    case CURLE_OK:
      return FetchFailure::kNone;
    case CURLE_URL_MALFORMAT:
      return FetchFailure::kBadAddress;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return FetchFailure::kDns;
    case CURLE_COULDNT_CONNECT:
      return FetchFailure::kRefused;
    case CURLE_OPERATION_TIMEDOUT:
      return FetchFailure::kTimeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return FetchFailure::kTls;
    // A body libcurl knows in advance to be above CURLOPT_MAXFILESIZE_LARGE ends here without the
    // write callback refusing anything.
    case CURLE_FILESIZE_EXCEEDED:
      return FetchFailure::kTooLarge;
    case CURLE_TOO_MANY_REDIRECTS:
      return FetchFailure::kRedirects;
    case CURLE_ABORTED_BY_CALLBACK:
      return FetchFailure::kStopped;
    case CURLE_UNSUPPORTED_PROTOCOL:  // a reply without a status line, or a redirect elsewhere
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
      return FetchFailure::kProtocol;
    default:
      return FetchFailure::kOther;
  }
}

// Printable ASCII other than space. "%" stays, so an address that is already percent-encoded is
// not encoded twice.
bool IsUrlSafeByte(unsigned char c) { return c > 0x20 && c < 0x7F; }

// Punycode (RFC 3492) with the parameters IDNA uses.
constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;

// The delta is divided by the damping factor the first time and halved after, grown by its share
// per point, then divided by 35 until small enough, each division adding 36 to the result.
std::uint32_t AdaptBias(std::uint64_t delta, std::uint64_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return static_cast<std::uint32_t>(k + (kBase - kTMin + 1) * delta / (delta + kSkew));
}

char PunycodeDigit(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

// Basic code points are copied first, lower-cased, with "-" after them when there are any; then
// each larger point, smallest first, is encoded as a variable-length number. For "ü" (U+00FC)
// alone: delta becomes (0xFC − 0x80) × 1 = 124; with bias 72 the digits are 1 + 123 % 35 = 19
// ("t"), then q = 3 gives 3 ("d"), then q = 0 < 26 gives "a": "tda".
std::optional<std::string> Punycode(const std::u32string& input) {
  std::string out;
  for (const char32_t c : input) {
    if (c < 0x80) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  const std::size_t basic = out.size();
  std::size_t handled = basic;
  if (basic > 0) out += '-';
  std::uint32_t n = 0x80;
  std::uint32_t bias = 72;
  std::uint64_t delta = 0;
  while (handled < input.size()) {
    char32_t next = 0x10FFFF + 1;
    for (const char32_t c : input) {
      if (c >= n && c < next) next = c;
    }
    delta += static_cast<std::uint64_t>(next - n) * (handled + 1);
    // A delta beyond 32 bits gives nothing, and the host name then stays unconverted.
    if (delta > 0xFFFFFFFFu) return std::nullopt;
    n = next;
    for (const char32_t c : input) {
      if (c < n) ++delta;
      if (c != n) continue;
      std::uint64_t q = delta;
      for (std::uint32_t k = kBase;; k += kBase) {
        const std::uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
        if (q < t) break;
        out += PunycodeDigit(static_cast<std::uint32_t>(t + (q - t) % (kBase - t)));
        q = (q - t) / (kBase - t);
      }
      out += PunycodeDigit(static_cast<std::uint32_t>(q));
      bias = AdaptBias(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return out;
}

// The code points of valid UTF-8; nothing for damaged text.
std::optional<std::u32string> CodePointsOf(std::string_view text) {
  std::u32string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length; a continuation byte or 0xF8 and above as a lead
    // gives 0, which rejects the text.
    int length = lead < 0x80         ? 1
                 : (lead >> 5) == 6  ? 2
                 : (lead >> 4) == 14 ? 3
                 : (lead >> 3) == 30 ? 4
                                     : 0;
    if (length == 0 || i + length > text.size()) return std::nullopt;
    // The lead keeps only its payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int j = 1; j < length; ++j) {
      const auto byte = static_cast<unsigned char>(text[i + j]);
      if ((byte & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (byte & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // Overlong forms, points above U+10FFFF and surrogates are rejected; C0 80, for example,
    // decodes to 0, below the 0x80 a two-byte sequence must reach.
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    out += c;
    i += static_cast<std::size_t>(length);
  }
  return out;
}

// The host part of an address from `host_start`: [begin, end) without user and port.
std::pair<std::size_t, std::size_t> HostSpan(std::string_view url, std::size_t host_start) {
  std::size_t end = url.find_first_of("/?#", host_start);
  if (end == std::string_view::npos) end = url.size();
  const std::size_t at = url.rfind('@', end);
  const std::size_t begin = at != std::string_view::npos && at >= host_start ? at + 1 : host_start;
  // A bracketed IPv6 address has colons of its own, so no port is cut from it.
  if (begin < end && url[begin] == '[') return {begin, end};  // an IPv6 address
  const std::size_t colon = url.find(':', begin);
  if (colon != std::string_view::npos && colon < end) end = colon;
  return {begin, end};
}

constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

std::string_view FetchFailureText(FetchFailure failure) {
  switch (failure) {
    case FetchFailure::kNone:
      return "";
    case FetchFailure::kBadAddress:
      return "网址无效";
    case FetchFailure::kUnsupportedMethod:
      return "不支持的请求方式";
    case FetchFailure::kDns:
      return "找不到主机";
    case FetchFailure::kRefused:
      return "连接被拒绝";
    case FetchFailure::kTimeout:
      return "超时";
    case FetchFailure::kTls:
      return "安全连接失败";
    case FetchFailure::kTooLarge:
      return "响应过大";
    case FetchFailure::kRedirects:
      return "重定向次数过多";
    case FetchFailure::kProtocol:
      return "服务器响应无效或连接中断";
    case FetchFailure::kStopped:
      return "已停止";
    case FetchFailure::kOther:
      return "网络错误";
  }
  return "网络错误";
}

std::string FetchOutcome::Reason() const { return std::string(FetchFailureText(failure)); }

std::string ErrorStatusText(long status) { return "服务器返回错误 " + std::to_string(status); }

bool IsWebAddress(std::string_view address) {
  const auto colon = address.find("://");
  if (colon == std::string_view::npos) return false;
  std::string scheme(address.substr(0, colon));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "http" || scheme == "https";
}

std::optional<std::string> AsciiHostName(std::string_view host) {
  // Labels are split at "." and at the ideographic and full-width full stops, each written back as
  // "."; an ASCII label is copied unchanged, any other becomes "xn--" and its Punycode. Damaged
  // UTF-8 or a Punycode overflow gives nothing.
  const auto points = CodePointsOf(host);
  if (!points) return std::nullopt;
  std::string out;
  std::u32string label;
  const auto flush = [&]() -> bool {
    bool ascii = true;
    for (const char32_t c : label) ascii = ascii && c < 0x80;
    if (ascii) {
      for (const char32_t c : label) out += static_cast<char>(c);
    } else {
      const auto encoded = Punycode(label);
      if (!encoded) return false;
      out += "xn--" + *encoded;
    }
    label.clear();
    return true;
  };
  for (const char32_t c : *points) {
    // The full stops of Chinese and Japanese text separate labels as "." does.
    if (c == U'.' || c == U'\u3002' || c == U'\uFF0E' || c == U'\uFF61') {
      if (!flush()) return std::nullopt;
      out += '.';
    } else {
      label += c;
    }
  }
  if (!flush()) return std::nullopt;
  return out;
}

std::string NormalizeAddress(std::string_view address) {
  const auto first = address.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = address.find_last_not_of(" \t\r\n");
  address = address.substr(first, last - first + 1);

  std::string url;
  // A scheme is letters, digits, "+", "-" or "." after a first letter, then "://".
  const auto colon = address.find("://");
  bool has_scheme = colon != std::string_view::npos && colon > 0 &&
                    std::isalpha(static_cast<unsigned char>(address[0]));
  if (has_scheme) {
    for (std::size_t i = 0; i < colon; ++i) {
      const auto c = static_cast<unsigned char>(address[i]);
      if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') has_scheme = false;
    }
  }
  if (!has_scheme) url = "http://";
  const std::size_t host_start = url.size() + (has_scheme ? colon + 3 : 0);
  url.append(address);

  // An international host name is converted here, not by libcurl, whose conversion works
  // only under a UTF-8 locale.
  const auto [name_begin, name_end] = HostSpan(url, host_start);
  const std::string_view name = std::string_view(url).substr(name_begin, name_end - name_begin);
  if (std::any_of(name.begin(), name.end(),
                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    // A host that cannot be converted is left as it was.
    if (const auto ascii = AsciiHostName(name)) url.replace(name_begin, name.size(), *ascii);
  }

  // Bytes a request line cannot carry are sent percent-encoded.
  const auto path_start = url.find_first_of("/?#", host_start);
  if (path_start == std::string::npos) return url;
  std::string out = url.substr(0, path_start);
  out.reserve(url.size() + 16);
  for (std::size_t i = path_start; i < url.size(); ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    if (IsUrlSafeByte(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string HostOf(std::string_view address) {
  // Normalising first lets a bare or international host name parse; the result is empty when the
  // address is empty or libcurl cannot parse it, else the host in lower case.
  const std::string url = NormalizeAddress(address);
  if (url.empty()) return {};
  InitialiseCurl();
  CURLU* handle = curl_url();
  std::string host;
  if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* part = nullptr;
    if (curl_url_get(handle, CURLUPART_HOST, &part, 0) == CURLUE_OK && part != nullptr) {
      host = part;
      curl_free(part);
    }
  }
  curl_url_cleanup(handle);
  std::transform(host.begin(), host.end(), host.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return host;
}

struct HttpConnection::Handles {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
};

// Either handle may stay null when libcurl cannot create it; Perform then reports kOther without
// using them.
HttpConnection::HttpConnection() : handles_(std::make_unique<Handles>()) {
  InitialiseCurl();
  handles_->multi = curl_multi_init();
  handles_->easy = curl_easy_init();
}

HttpConnection::~HttpConnection() {
  if (handles_->easy != nullptr) curl_easy_cleanup(handles_->easy);
  if (handles_->multi != nullptr) curl_multi_cleanup(handles_->multi);
}

FetchOutcome HttpConnection::Perform(const TransferRequest& request, const StopFlag* stop) {
  FetchOutcome outcome;
  CURL* easy = handles_->easy;
  CURLM* multi = handles_->multi;
  if (easy == nullptr || multi == nullptr) {
    outcome.failure = FetchFailure::kOther;
    outcome.detail = "libcurl could not be initialised";
    return outcome;
  }
  if (!IsWebAddress(request.url)) {
    outcome.failure = FetchFailure::kBadAddress;
    outcome.detail = request.url;
    return outcome;
  }
  // Each call reuses the same easy and multi handle, so the options of the previous request are
  // cleared before the new ones are set.
  curl_easy_reset(easy);  // keeps the open connections of the multi handle

  Collector collector;
  char error_text[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  // libcurl then uses no signals for its timeouts, which it needs when it runs outside the main
  // thread.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &collector);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &collector);
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
  // A timeout of 0 or below becomes 1 ms, since 0 means no overall limit in libcurl; the same
  // value bounds both the connection and the whole transfer.
  const long timeout_ms = static_cast<long>(std::max<std::int64_t>(request.timeout_ms, 1));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout_ms);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  if (!request.ca_file.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, request.ca_file.c_str());

  switch (request.proxy_mode) {
    case ProxyMode::kDirect:
      // An empty proxy turns proxying off even when the proxy environment variables are set.
      curl_easy_setopt(easy, CURLOPT_PROXY, "");
      break;
    case ProxyMode::kEnvironment:
      break;  // libcurl reads http_proxy, https_proxy and no_proxy itself
    case ProxyMode::kNamed:
      curl_easy_setopt(easy, CURLOPT_PROXY, request.proxy.c_str());
      break;
  }
  if (!request.user.empty() || !request.password.empty()) {
    curl_easy_setopt(easy, CURLOPT_USERNAME, request.user.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST);
  }
  if (request.post) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // The size lets a body holding zero bytes be sent whole; libcurl does not copy the data, so
    // request.body must stay unchanged until the transfer ends.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  if (request.shared_cookie_store) {
    curl_easy_setopt(easy, CURLOPT_SHARE, SharedCookieStore::Handle());
    // An empty cookie file name turns on libcurl's cookie engine without reading any file.
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
  }

  curl_slist* header_list = nullptr;
  for (const std::string& line : request.headers) {
    // A header line never carries a line break: it would start a header of its own.
    if (line.find_first_of("\r\n") != std::string::npos) continue;
    header_list = curl_slist_append(header_list, line.c_str());
  }
  // A large body would make libcurl ask the server first; the request stays one exchange.
  header_list = curl_slist_append(header_list, "Expect:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, header_list);

  CURLcode code = CURLE_OK;
  bool stopped = false;
  // Running the easy handle inside the multi handle lets the loop check the stop flag between
  // short waits instead of blocking in one call.
  curl_multi_add_handle(multi, easy);
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      // A failure of the multi handle itself becomes CURLE_FAILED_INIT, which FailureOf turns into
      // kOther.
      code = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int queued = 0;
      // Every queued message is read so none is left for the next transfer; only the one for this
      // easy handle sets the code.
      while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
          code = message->data.result;
        }
      }
      break;
    }
    if (stop != nullptr && stop->IsSet()) {
      stopped = true;
      break;
    }
    // Short waits, so that a stop click ends the transfer at once.
    curl_multi_poll(multi, nullptr, 0, 20, nullptr);
  }
  curl_multi_remove_handle(multi, easy);
  // The header list is detached before it is freed so the easy handle keeps no pointer to it.
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(header_list);

  long status = 0;
  // The status stays 0 when no response arrived.
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  outcome.status = status;
  outcome.headers = std::move(collector.headers);
  if (stopped) {
    outcome.failure = FetchFailure::kStopped;
  } else {
    outcome.failure = FailureOf(code, collector);
    if (code != CURLE_OK) {
      outcome.detail = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
    }
  }
  // Headers are returned whatever the outcome, the body only when the outcome counts as ok.
  if (outcome.ok()) outcome.body = std::move(collector.body);
  return outcome;
}

}  // namespace brenvo

#ifndef BRENVO_WEB_URL_TOOLS_H_
#define BRENVO_WEB_URL_TOOLS_H_

// The rules of the six URL tools, without their windows: short-URL requests and replies, the
// encoding converter's conversions, the obfuscator, the parameter comparer, the POST
// sender's data, headers and reply notes, and the title reader's lines. Text is UTF-8.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "web/inet_fetch.h"
#include "web/web_session.h"
#include "web/web_services.h"

namespace brenvo {

// --- Short URL generator ---

enum class ShortUrlService { kNone, kBaidu, kCnzz, kBaid };

// The address as the services get it: "http://" in front unless it has http:// or https://.
std::string WithWebScheme(std::string_view address);
// The request that shortens `address` (already with its scheme) at the chosen service.
InetRequest ShortUrlRequest(ShortUrlService service, std::string_view address,
                            const WebServices& services);
// The short address in a service's reply ("" when the reply holds none).
std::string ShortUrlFromReply(ShortUrlService service, std::string_view reply);

// --- URL encoding converter ---

// "汉字到USC2": each line (lines end in CR LF) through escape, joined by CR LF again.
std::string EscapeLines(std::string_view source);
// "USC2到汉字": line breaks kept, "\u" read as "%u", then unescape.
std::string UnescapeUnicodeText(std::string_view source);
// Standard Base64 of the text's system-code-page bytes.
std::string Base64EncodeAnsi(std::string_view text);
// Spaces and line breaks dropped, groups of four decoded (a character outside the alphabet,
// "=" too, ends its group), the bytes read as system-code-page text.
std::string Base64DecodeAnsi(std::string_view text);

// The three POST-string conversions: "name<TAB>value" lines (Firefox), "name:value" lines
// (Chrome), and multipart form data, each to "name=value&name=value".
enum class PostStringForm { kFirefox, kChrome, kMultipart };
std::string ConvertPostString(std::string_view source, PostStringForm form);

// --- URL obfuscator ---

struct ObfuscateOptions {
  bool utf8 = false;       // "UTF-8编码"
  bool keep_dot = false;   // "不加密“.”"
  bool keep_slash = false; // "不加密“/”"
  std::string marker = "%";  // "%" or "&#X00"
};
std::string ObfuscateUrl(std::string_view address, const ObfuscateOptions& options);
// Every line of the list (CR LF separated), each followed by CR LF.
std::string ObfuscateUrlList(std::string_view list, const ObfuscateOptions& options);

// --- URL parameter comparer ---

enum class UrlDecodeMode { kNone, kUtf8, kGbk };
struct ParameterComparison {
  std::string same1, different1, same2, different2;
};
ParameterComparison CompareUrlParameters(std::string_view url1, std::string_view url2,
                                         UrlDecodeMode decode, bool compare_names,
                                         bool compare_values);

// --- POST sender ---

enum class PostDataEncoding { kNone, kUtf8, kUtf8KeepAmpersandEquals, kGbk };
std::string EncodePostData(std::string_view data, PostDataEncoding encoding);

// The extra protocol lines sent as request headers: "Name: value" lines; the others are
// returned in `invalid` (blank lines are neither).
std::vector<std::string> ExtraHeaderLines(std::string_view text, std::vector<std::string>* invalid);

// A reply holding "\uXXXX" escapes in a quoted string: the first such string is unescaped
// and every occurrence of it gains "(翻译：<text>)" after it.
std::string AnnotateUnicodeEscapes(std::string_view reply);

// --- Page title reader ---

// The title between "<title>" and "</title>" (any letter case).
std::string PageTitle(std::string_view page);
// The template with "#标题#" and then "#网址#" replaced; a "|" in the title or the address
// ends what is put in.
std::string TitleLine(std::string_view line_template, std::string_view title,
                      std::string_view address);
// The addresses of a list: each line with every space removed, empty ones left out.
std::vector<std::string> AddressLines(std::string_view list);

// The title reader's run: each address fetched on `session` and decoded by `charset_code`, a
// line of the template written for it (with an empty title when the page could not be had),
// `pause_ms` between addresses; a stop ends it at once. `on_line` receives the text so far
// after each address.
struct TitleRun {
  std::string text;
  int failed = 0;
  std::string reason;  // of the last failure
};
TitleRun ReadTitles(WebSession& session, const std::vector<std::string>& addresses,
                    int charset_code, std::int64_t pause_ms, std::string_view line_template,
                    const StopFlag& stop,
                    const std::function<void(const std::string& text, std::size_t done)>& on_line);

}  // namespace brenvo

#endif  // BRENVO_WEB_URL_TOOLS_H_

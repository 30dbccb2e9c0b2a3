#include "web/url_tools.h"

#include <algorithm>
#include <cctype>

#include "core/split_text.h"
#include "encoding/text_encoding.h"
#include "regex/regex_object.h"
#include "web/escape.h"
#include "web/pause.h"
#include "web/url_text.h"

namespace brenvo {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";
constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Lines split at CR LF (a lone LF ends a line too).
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? text.size() - start
                                                                             : end - start);
    // Only one trailing CR is removed, so "a\r\r\n" keeps one CR; a text ending in LF yields a
    // final empty line, and an empty text yields one empty line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string UpToBar(std::string_view text) { return std::string(text.substr(0, text.find('|'))); }

bool IsHeaderNameChar(unsigned char c) {
  // Header names are limited to letters, digits and these punctuation marks, so a space, tab or
  // colon in the name makes the line invalid.
  return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) !=
                                std::string_view::npos;
}

struct Parameter {
  std::string name;
  std::string value;
};

std::vector<Parameter> Parameters(std::string_view url) {
  std::vector<Parameter> parameters;
  // The whole string is split, so for "h/?a=1&b=2" the first name is "h/?a"; nothing strips the
  // part before "?".
  for (const std::string& part : SplitText(url, "&")) {
    const auto equals = part.find('=');
    Parameter parameter;
    parameter.name = part.substr(0, equals);
    if (equals != std::string::npos) {
      const std::string rest = part.substr(equals + 1);
      // For "a=1=2" the name is "a" and the value "1"; a part with no "=" gets an empty value, so
      // "flag" and "flag=" compare as equal.
      parameter.value = rest.substr(0, rest.find('='));  // only the first two parts count
    }
    parameters.push_back(std::move(parameter));
  }
  return parameters;
}

void CompareOneWay(const std::vector<Parameter>& ours, const std::vector<Parameter>& theirs,
                   bool compare_names, bool compare_values, std::string& same,
                   std::string& different) {
  for (const Parameter& p : ours) {
    // With compare_names false nothing matches, so every pair of `ours` lands in `different`; with
    // compare_values false the name alone decides.
    const bool matched =
        compare_names && std::any_of(theirs.begin(), theirs.end(), [&](const Parameter& q) {
          return q.name == p.name && (!compare_values || q.value == p.value);
        });
    const std::string pair = p.name + "=" + p.value;
    if (matched) {
      if (!same.empty()) same += "&";
      same += pair;
    } else {
      if (!different.empty()) different += "\r\n";
      different += pair;
    }
  }
}

}  // namespace

std::string WithWebScheme(std::string_view address) {
  const std::string lower = AsciiLower(address.substr(0, 8));
  if (lower.starts_with("http://") || lower.starts_with("https://")) return std::string(address);
  return "http://" + std::string(address);
}

InetRequest ShortUrlRequest(ShortUrlService service, std::string_view address,
                            const WebServices& services) {
  InetRequest request;
  // kNone leaves the request default-built. The first service gets a form body with the address
  // UTF-8 percent-encoded, while the other two get the system-code-page encoding in the query.
  switch (service) {
    case ShortUrlService::kBaidu:
      request.url = ServiceUrl(services.short_url_baidu, "/create.php");
      request.method = "POST";
      request.body = "url=" + PercentEncodeUtf8(address) + "&alias=&access_type=web";
      break;
    case ShortUrlService::kCnzz:
      request.url = ServiceUrl(services.short_url_cnzz,
                               "/v1/data/link_conv/rd_dispatcher.php?orig_link=" +
                                   PercentEncodeAnsi(address));
      break;
    case ShortUrlService::kBaid:
      request.url = ServiceUrl(services.short_url_baid, "/?url=" + PercentEncodeAnsi(address));
      break;
    case ShortUrlService::kNone:
      break;
  }
  return request;
}

std::string ShortUrlFromReply(ShortUrlService service, std::string_view reply) {
  std::int64_t position = 1;
  switch (service) {
    case ShortUrlService::kBaidu: {
      BetweenOptions options;
      options.quote_markers = true;
      // Escaped slashes "\/" in the cut-out address are turned back into "/".
      return ReplaceAll(TextBetween(reply, "{''tinyurl'':''", "''", position, options), "\\/",
                        "/");
    }
    case ShortUrlService::kCnzz:
      return std::string(reply);
    case ShortUrlService::kBaid:
      return TextBetween(reply, "{'url':'", "'", position);
    case ShortUrlService::kNone:
      break;
  }
  return {};
}

std::string EscapeLines(std::string_view source) {
  std::vector<std::string> lines = Lines(source);
  for (std::string& line : lines) line = EscapeText(line);
  return JoinText(lines, "\r\n");
}

std::string UnescapeUnicodeText(std::string_view source) {
  // Line breaks (CR LF) stay as they are; a text that begins with a CR loses every other CR.
  const bool drop_cr = !source.empty() && source.front() == '\r';
  std::vector<std::string> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = source.find("\r\n", start);
    lines.emplace_back(source.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                          : end - start));
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  for (std::string& line : lines) {
    if (drop_cr) line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    line = UnescapeText(ReplaceAll(line, "\\u", "%u"));
  }
  return JoinText(lines, "\r\n");
}

std::string Base64EncodeAnsi(std::string_view text) {
  const std::string bytes = ToAnsiBytes(text);
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // The missing bytes of a last group are zero-filled: "Ma" gives group 0x4D6100 with indices
    // 19, 22 and 4 ("TWE"), and count = 2 pads j = 3 with "=", giving "TWE=".
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 3; ++j) {
      group <<= 8;
      if (j < count) group |= static_cast<unsigned char>(bytes[i + j]);
    }
    for (std::size_t j = 0; j < 4; ++j) {
      out += j <= count ? kBase64Alphabet[(group >> (18 - 6 * j)) & 0x3F] : '=';
    }
  }
  return out;
}

std::string Base64DecodeAnsi(std::string_view text) {
  std::string clean;
  for (const char c : text) {
    if (c != ' ' && c != '\r' && c != '\n') clean += c;
  }
  std::string bytes;
  // Each step consumes four characters even when the group stopped early, so any characters after
  // "=" or another non-alphabet character in that group are skipped.
  for (std::size_t i = 0; i < clean.size(); i += 4) {
    std::uint32_t group = 0;
    std::size_t sextets = 0;
    for (std::size_t j = i; j < std::min(i + 4, clean.size()); ++j) {
      const auto at = kBase64Alphabet.find(clean[j]);
      if (at == std::string_view::npos) break;
      group = (group << 6) | static_cast<std::uint32_t>(at);
      ++sextets;
    }
    // One sextet holds no whole byte. For "TWE=", three sextets give 79236, which is shifted by 6
    // to 0x4D6100, and sextets - 1 = 2 bytes come out: 0x4D and 0x61, "Ma".
    if (sextets < 2) continue;
    group <<= 6 * (4 - sextets);
    for (std::size_t k = 0; k + 1 < sextets; ++k) {
      bytes += static_cast<char>((group >> (16 - 8 * k)) & 0xFF);
    }
  }
  return FromAnsiBytes(bytes);
}

std::string ConvertPostString(std::string_view source, PostStringForm form) {
  std::string pattern;
  // Group 1 of each pattern is the name and group 2 the value; the multipart pattern needs a blank
  // line after the quoted name and takes only the first non-empty line of the value.
  switch (form) {
    case PostStringForm::kFirefox:
      pattern = "([^\r\n\t]*)\t([^\r\n]*)";
      break;
    case PostStringForm::kChrome:
      pattern = "([^\r\n:]*):([^\r\n]*)";
      break;
    case PostStringForm::kMultipart:
      pattern = "Content-Disposition: form-data; name=\"(.*)\"\r\n\r\n([^\r\n]+)";
      break;
  }
  RegexObject regex;
  regex.Create(pattern);
  const int count = regex.Execute(source);
  std::string out;
  // Matches 1 through the count Execute returns are read back by index; names and values are
  // joined unchanged, with no percent-encoding.
  for (int i = 1; i <= count; ++i) {
    if (i > 1) out += "&";
    out += regex.SubmatchText(i, 1) + "=" + regex.SubmatchText(i, 2);
  }
  return out;
}

std::string ObfuscateUrl(std::string_view address, const ObfuscateOptions& options) {
  const std::string rest = ReplaceAll(AsciiLower(address), "http://", "");
  const std::string bytes = options.utf8 ? rest.substr(0, rest.find('\0')) : ToAnsiBytes(rest);
  std::string encoded;
  encoded.reserve(bytes.size() * 3);
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    encoded += '%';
    encoded += kHex[c >> 4];
    encoded += kHex[c & 0xF];
  }
  if (options.keep_dot) encoded = ReplaceAll(encoded, "%2E", ".");
  if (options.keep_slash) encoded = ReplaceAll(encoded, "%2F", "/");
  return "http://" + ReplaceAll(encoded, "%", options.marker);
}

std::string ObfuscateUrlList(std::string_view list, const ObfuscateOptions& options) {
  std::string out;
  for (const std::string_view line : SplitTextViews(list, "\r\n")) {
    out += ObfuscateUrl(line, options) + "\r\n";
  }
  return out;
}

ParameterComparison CompareUrlParameters(std::string_view url1, std::string_view url2,
                                         UrlDecodeMode decode, bool compare_names,
                                         bool compare_values) {
  std::string first(url1);
  std::string second(url2);
  if (decode != UrlDecodeMode::kNone) {
    first = UrlDecode(first, decode == UrlDecodeMode::kUtf8);
    second = UrlDecode(second, decode == UrlDecodeMode::kUtf8);
  }
  const std::vector<Parameter> p1 = Parameters(first);
  const std::vector<Parameter> p2 = Parameters(second);
  ParameterComparison result;
  // The comparison runs both ways: same1 and different1 judge the first address's pairs against
  // the second, and same2 and different2 do the reverse, so a pair found in only one address shows
  // up only on that side.
  CompareOneWay(p1, p2, compare_names, compare_values, result.same1, result.different1);
  CompareOneWay(p2, p1, compare_names, compare_values, result.same2, result.different2);
  return result;
}

std::string EncodePostData(std::string_view data, PostDataEncoding encoding) {
  // The second UrlEncode flag is true only for the mode named after keeping "&" and "="; a value
  // outside the four enumerators returns the data unchanged.
  switch (encoding) {
    case PostDataEncoding::kNone:
      return std::string(data);
    case PostDataEncoding::kUtf8:
      return UrlEncode(data, true, false);
    case PostDataEncoding::kUtf8KeepAmpersandEquals:
      return UrlEncode(data, true, true);
    case PostDataEncoding::kGbk:
      return UrlEncode(data, false, false);
  }
  return std::string(data);
}

std::vector<std::string> ExtraHeaderLines(std::string_view text, std::vector<std::string>* invalid) {
  std::vector<std::string> headers;
  for (const std::string& line : Lines(text)) {
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    const auto colon = line.find(':');
    // A line is valid when a colon follows a non-empty name made only of token characters: "X-Id:
    // 7" passes, while " X: 7" and ": 7" do not. The value is not checked.
    const bool valid =
        colon != std::string::npos && colon > 0 &&
        std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon),
                    [](char c) { return IsHeaderNameChar(static_cast<unsigned char>(c)); });
    if (valid) {
      headers.push_back(line);
    } else if (invalid != nullptr) {
      invalid->push_back(line);
    }
  }
  return headers;
}

std::string AnnotateUnicodeEscapes(std::string_view reply) {
  const auto start = reply.find("\"\\u");
  if (start == std::string_view::npos) return std::string(reply);
  const auto end = reply.find('"', start + 3);
  if (end == std::string_view::npos) return std::string(reply);
  const std::string escaped = "\\u" + std::string(reply.substr(start + 3, end - start - 3));
  const std::string text = UnescapeUnicodeText(escaped);
  return ReplaceAll(reply, escaped, escaped + "(翻译：" + text + ")");
}

std::string PageTitle(std::string_view page) {
  std::int64_t position = 1;
  return TextBetween(page, "<title>", "</title>", position);
}

std::string TitleLine(std::string_view line_template, std::string_view title,
                      std::string_view address) {
  // The title placeholder is replaced first, so a title that itself contains the address
  // placeholder would have it filled with the address.
  return ReplaceAll(ReplaceAll(line_template, "#标题#", UpToBar(title)), "#网址#",
                    UpToBar(address));
}

std::vector<std::string> AddressLines(std::string_view list) {
  std::vector<std::string> addresses;
  for (std::string line : Lines(list)) {
    line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
    if (!line.empty()) addresses.push_back(std::move(line));
  }
  return addresses;
}

TitleRun ReadTitles(WebSession& session, const std::vector<std::string>& addresses,
                    int charset_code, std::int64_t pause_ms, std::string_view line_template,
                    const StopFlag& stop,
                    const std::function<void(const std::string& text, std::size_t done)>& on_line) {
  TitleRun run;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    // The pause comes before each address except the first, so no wait follows the last one; a
    // false result from PauseWithStop ends the run before the next fetch.
    if (i > 0 && !PauseWithStop(pause_ms, stop)) break;
    SessionRequest request;
    request.url = addresses[i];
    FetchOutcome outcome;
    const std::string page = session.RequestText(request, charset_code, &stop, &outcome);
    // A stopped fetch writes no line and ends the run. Any other failure is counted and its reason
    // kept, each one overwriting the last, and a line is still written from whatever page text
    // came back.
    if (outcome.failure == FetchFailure::kStopped) break;
    if (!outcome.ok()) {
      ++run.failed;
      run.reason = outcome.Reason();
    }
    run.text += TitleLine(line_template, PageTitle(page), addresses[i]) + "\r\n";
    if (on_line) on_line(run.text, i + 1);
  }
  return run;
}

}  // namespace brenvo

/*
 * Fetches service pages as text and strips their markup. FetchServicePage is the real fetch behind
 * ServicePageFetcher. The cleaning helpers first turn chosen entities and "<br>" into text with
 * ReplaceAll, then remove whatever markup remains with a regex. FirstBetween and PageLinks read
 * pieces of a page through TextBetween, starting from position 1.
 */
#include "language_tools/language_service.h"

#include <cstdint>

#include "encoding/text_encoding.h"
#include "regex/regex_object.h"
#include "web/inet_fetch.h"
#include "web/url_text.h"

namespace brenvo {
namespace {

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  // The next search starts after the inserted text, so a replacement that itself contains `from`
  // is not replaced again.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string RemoveMatches(std::string_view text, std::string_view pattern) {
  // A new regex is built on each call.
  RegexObject regex;
  regex.Create(pattern);
  return regex.Replace(text, "");
}

}  // namespace

std::string FetchServicePage(const std::string& url, const StopFlag& stop) {
  InetRequest request;
  request.url = url;
  // Only the URL is set on the request, and the stop flag is passed to the fetch. The UTF-8 body
  // is converted with Utf8ToAnsi.
  return Utf8ToAnsi(InetFetchBytes(request, nullptr, &stop));
}

PageFetcher ServicePageFetcher() { return &FetchServicePage; }

std::string RemoveTags(std::string_view text) { return RemoveMatches(text, "<.*?>"); }

std::string BreaksAndNoTags(std::string_view text) {
  std::string out(text);
  ReplaceAll(out, "<br>", "\r\n");
  return RemoveTags(out);
}

std::string CleanServiceText(std::string_view text) {
  std::string out(text);
  ReplaceAll(out, "&nbsp;", " ");
  // "&nbsp;" must be replaced first; otherwise this line would turn "&nbsp;" into " ;".
  ReplaceAll(out, "&nbsp", " ");
  ReplaceAll(out, "&mdash;", "—");
  ReplaceAll(out, "<br>", "\r\n");
  // The lazy ".*?" removes each tag on its own rather than everything from the first "<" to the
  // last ">". The second branch removes leftover entities such as "&amp;".
  return RemoveMatches(out, "<.*?>|\\&[a-z]*?\\;");
}

std::vector<PageLink> PageLinks(std::string_view area, std::string_view link_end) {
  std::vector<PageLink> links;
  std::int64_t position = 1;
  // The guard caps the loop at 100000 links.
  for (int guard = 0; guard < 100000; ++guard) {
    const std::int64_t before = position;
    const std::string link = TextBetween(area, "<a href=", link_end, position);
    if (position == before) break;
    PageLink found;
    const std::size_t quote = link.find('"');
    if (quote != std::string::npos) {
      const std::size_t closing = link.find('"', quote + 1);
      if (closing != std::string::npos) found.address = link.substr(quote + 1, closing - quote - 1);
    }
    const std::size_t open = link.find('>');
    if (open != std::string::npos) {
      const std::size_t close = link.find('<', open + 1);
      // With no "<" after the ">", the text runs to the end: the piece `"x.htm">好` gives address
      // x.htm and text 好.
      found.text = link.substr(open + 1, close == std::string::npos ? close : close - open - 1);
    }
    links.push_back(std::move(found));
  }
  return links;
}

BetweenOptions QuotedMarkers() {
  BetweenOptions options;
  options.quote_markers = true;
  return options;
}

std::string FirstBetween(std::string_view source, std::string_view start, std::string_view end) {
  // A fresh position on each call, so the result is always the first match in source.
  std::int64_t position = 1;
  return TextBetween(source, start, end, position, QuotedMarkers());
}

}  // namespace brenvo

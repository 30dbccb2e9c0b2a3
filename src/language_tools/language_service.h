#ifndef BRENVO_LANGUAGE_TOOLS_LANGUAGE_SERVICE_H_
#define BRENVO_LANGUAGE_TOOLS_LANGUAGE_SERVICE_H_

// What the three language tools share: the pages of the online language-tool service (its
// essay, word-library and character-dictionary sections on one host, whose base address is
// a setting), fetched as text, and the cleaning of their markup.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/stop_flag.h"
#include "web/url_text.h"

namespace brenvo {

// Fetches one page as text; empty when it could not be fetched. Tests hand in their own.
using PageFetcher = std::function<std::string(const std::string& url, const StopFlag& stop)>;

// The web client's worker-thread path: the body read as UTF-8 (invalid bytes replaced), cut
// at its first zero character; empty on any failure. Blocks: call it from a background job.
std::string FetchServicePage(const std::string& url, const StopFlag& stop);
PageFetcher ServicePageFetcher();

// Every match of "<.*?>" removed.
std::string RemoveTags(std::string_view text);
// "<br>" made a line break (CR LF), then the tags removed.
std::string BreaksAndNoTags(std::string_view text);
// The cleaning of summaries and essay texts: "&nbsp;" and "&nbsp" become a space, "&mdash;"
// a dash, "<br>" a line break, then every tag and every other named entity goes.
std::string CleanServiceText(std::string_view text);

// A link of a page as the tools read it.
struct PageLink {
  std::string address;  // between the first pair of double quotes
  std::string text;     // after the first ">" up to the next "<" (or the end)
};
// Every piece of `area` between "<a href=" and `link_end`, in order.
std::vector<PageLink> PageLinks(std::string_view area, std::string_view link_end);

// TextBetween's options for the service's markers, where '' stands for ".
BetweenOptions QuotedMarkers();
// The first text between two such markers.
std::string FirstBetween(std::string_view source, std::string_view start, std::string_view end);

}  // namespace brenvo

#endif  // BRENVO_LANGUAGE_TOOLS_LANGUAGE_SERVICE_H_

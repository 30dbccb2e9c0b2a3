#ifndef BRENVO_COLLECTORS_ENCYCLOPEDIA_H_
#define BRENVO_COLLECTORS_ENCYCLOPEDIA_H_

// The encyclopedia reader: the article text of an entry for each keyword of a "|" list, from
// the old search form ("旧版百科") or the live entry page ("实时百科").

#include <string>
#include <string_view>
#include <vector>

#include "core/stop_flag.h"

namespace brenvo {

class WebSession;

enum class EncyclopediaKind { kOld = 0, kLive = 1 };

// The entry's address: "/s?cl=3&wd=" (old) or "/search/word?pic=1&word=" (live) followed by
// the keyword encoded in the system code page.
std::string EncyclopediaUrl(std::string_view base, std::string_view keyword, EncyclopediaKind kind);

// Named entities (ignoring case, in a fixed order, "&amp;" last) and decimal "&#N;" to
// their characters.
std::string DecodeEntities(std::string_view text);

// The plain text of an entry page: the entry's part cut out, line breaks for <br>, <p> and
// </p>, heads, styles, scripts and every other tag removed, in time linear in the page. ""
// when the stop flag ends the work.
std::string EntryText(std::string_view page, EncyclopediaKind kind, const StopFlag* stop = nullptr);

// The keywords of the box: split at "|".
std::vector<std::string> EncyclopediaKeywords(std::string_view text);

// Fetches and cuts one entry; `failure` (may be null) receives why the page could not be
// fetched (an error page of the server is no entry either).
std::string ReadEncyclopediaEntry(WebSession& session, std::string_view base,
                                  std::string_view keyword, EncyclopediaKind kind,
                                  const StopFlag* stop, std::string* failure = nullptr,
                                  double timeout_seconds = 0);

}  // namespace brenvo

#endif  // BRENVO_COLLECTORS_ENCYCLOPEDIA_H_

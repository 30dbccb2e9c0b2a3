#ifndef BRENVO_LANGUAGE_TOOLS_WORD_LIBRARY_H_
#define BRENVO_LANGUAGE_TOOLS_WORD_LIBRARY_H_

// The Chinese word library query: synonyms, antonyms and related words of one or more words
// from the language service's word-library section, each list put into an output template.
// The template editing aids fill new elements with the synonyms it finds.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/stop_flag.h"
#include "language_tools/language_service.h"

namespace brenvo {

inline constexpr std::string_view kDefaultWordTemplate = "#查询词#{#结果词#}";
inline constexpr std::string_view kDefaultWordSeparator = "|";

// How a result list is written out: its lines (empty ones left out) joined with the
// separator replace "#结果词#" of the template, then the word replaces "#查询词#".
struct WordFormat {
  std::string template_text = "#结果词#";
  std::string separator = "\r\n";
};
std::string FormatWordList(std::string_view list, const WordFormat& format, std::string_view word);

// The path of try `k` (from 0) at a word's entry page: the word's pinyin, and k from 1 on.
std::string WordEntryPath(std::string_view word, int k);
// A word's entry, when `page` is it: its synonyms and antonyms one a line (CR LF between).
struct WordEntry {
  std::string synonyms;
  std::string antonyms;
};
std::optional<WordEntry> ParseWordEntry(std::string_view page, std::string_view word);
// The path of a word's related-word list, and that list (one a line) in a page.
std::string RelatedWordsPath(std::string_view word);
std::string ParseRelatedWords(std::string_view page);

inline constexpr int kWordEntryTries = 10;

struct WordQueryResult {
  std::string synonyms;  // a formatted block per word, each ending in CR LF
  std::string antonyms;
  std::string related;
  // The word whose entry was not found in ten tries (the query ended there), else empty.
  std::string not_found;
};

// Queries every word of `query` (split at "|"), its related words too when `related`.
// `on_try` hears the number of tries at an entry page after each. A word without an entry in
// ten tries, or a stop, ends the whole query with what was found before.
WordQueryResult QueryWords(std::string_view base, std::string_view query, const WordFormat& format,
                           bool related, const PageFetcher& fetch, const StopFlag& stop,
                           const std::function<void(int)>& on_try = {});

// The synonyms of one word, one a line, each line ending in CR LF; empty when its entry is
// not found or lists none.
std::string NearSynonyms(std::string_view base, std::string_view word, const PageFetcher& fetch,
                         const StopFlag& stop);

}  // namespace brenvo

#endif  // BRENVO_LANGUAGE_TOOLS_WORD_LIBRARY_H_

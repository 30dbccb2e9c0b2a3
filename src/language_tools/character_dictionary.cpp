/*
 * Queries a dictionary service for one character and turns its HTML into plain results. A search
 * page gives the link to the character's page; that page gives the basic and detailed explanations
 * and the related characters; the reading in the basic explanation, with tone marks removed,
 * addresses a series of numbered homophone pages. LookUpCharacter runs these steps in that order
 * through the caller's fetcher and stop flag, while the other functions only transform text.
 */
#include "language_tools/character_dictionary.h"

#include <algorithm>

#include "core/number_text.h"
#include "core/utf8.h"
#include "encoding/pinyin.h"
#include "regex/regex_object.h"
#include "web/url_text.h"
#include "web/web_services.h"

namespace brenvo {
namespace {

// Bounds the homophone pages a query walks, whatever count a page announces.
constexpr int kMaxHomophonePages = 200;

}  // namespace

std::string CharacterSearchPath(std::string_view character) {
  // The character is percent-encoded as UTF-8, and the search always asks for its first page of
  // results.
  return "/zd/search_" + PercentEncodeUtf8(character) + "_1.html";
}

std::optional<std::string> CharacterPageAddress(std::string_view search_page,
                                                std::string_view character, std::string_view base) {
  // An empty character would be found in every link text, so it finds nothing instead.
  if (character.empty()) return std::nullopt;
  const std::string list = FirstBetween(search_page, "<ul class=''txt_list_06''>", "</ul>");
  for (const PageLink& link : PageLinks(list, "/a>")) {
    // The first list link whose text holds the character wins; its address is resolved against
    // `base`.
    if (link.text.find(character) != std::string::npos) return ServiceUrl(base, link.address);
  }
  return std::nullopt;
}

CharacterPage ParseCharacterPage(std::string_view page) {
  CharacterPage result;
  result.basic =
      BreaksAndNoTags(FirstBetween(page, "<div id=''con_answer_1'' class=''answer_exp''>", "</div>"));
  result.detailed = BreaksAndNoTags(FirstBetween(
      page, "<div id=''con_answer_2'' class=''answer_exp'' style=''display:none''>", "</div>"));
  const std::string area = FirstBetween(page, "<h5>相关热字</h5>", "<div class=''clear''></div>");
  for (const PageLink& link : PageLinks(area, "</a>")) result.related.push_back(link.text);
  return result;
}

std::string ReadingOf(std::string_view basic) {
  RegexObject regex;
  // The match needs an unmarked lowercase ASCII letter followed by at least one more character on
  // the same line.
  regex.Create("[a-z][^\\r\\n]+");
  // No match gives an empty reading, which makes LookUpCharacter stop before the homophone pages.
  return regex.Execute(basic) > 0 ? regex.MatchText(1) : std::string();
}

std::string WithoutToneMarks(std::string_view reading) {
  struct Mark {
    char32_t c;
    char plain;
  };
  static constexpr Mark kMarks[] = {
      {U'ā', 'a'}, {U'á', 'a'}, {U'ǎ', 'a'}, {U'à', 'a'}, {U'ō', 'o'}, {U'ó', 'o'}, {U'ǒ', 'o'},
      {U'ò', 'o'}, {U'ê', 'e'}, {U'ē', 'e'}, {U'é', 'e'}, {U'ě', 'e'}, {U'è', 'e'}, {U'ī', 'i'},
      {U'í', 'i'}, {U'ǐ', 'i'}, {U'ì', 'i'}, {U'ū', 'u'}, {U'ú', 'u'}, {U'ǔ', 'u'}, {U'ù', 'u'},
      {U'ǖ', 'v'}, {U'ǘ', 'v'}, {U'ǚ', 'v'}, {U'ǜ', 'v'}, {U'ü', 'v'}};
  std::string out;
  for (std::size_t pos = 0; pos < reading.size();) {
    // The loop has no step of its own: it relies on DecodeUtf8At moving `pos` past the decoded
    // character.
    const char32_t c = DecodeUtf8At(reading, pos);
    const auto* mark = std::find_if(std::begin(kMarks), std::end(kMarks),
                                    [c](const Mark& m) { return m.c == c; });
    if (mark != std::end(kMarks)) {
      // Example: "lǜ" becomes "lv", and ê becomes a plain e.
      out += mark->plain;
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

std::string HomophonePath(std::string_view plain_reading, int page) {
  // Example: reading "lv", page 2 gives "/zd/py_l_lv_2.html".
  const std::string first = plain_reading.empty() ? std::string() : std::string(1, plain_reading[0]);
  return "/zd/py_" + first + "_" + std::string(plain_reading) + "_" + std::to_string(page) + ".html";
}

std::int64_t HomophoneCount(std::string_view page) {
  // A missing or negative announced count becomes 0.
  return std::max<std::int64_t>(0, LeadingNumber(FirstBetween(page, "共 <strong>", "</strong>")));
}

std::vector<std::string> ParseHomophones(std::string_view page) {
  std::vector<std::string> characters;
  const std::string area = FirstBetween(page, "<h2>拼音是", "条</span></li>");
  for (const PageLink& link : PageLinks(area, "</a>")) {
    // The "首页" link in the same area is navigation, not a character.
    if (link.text != "首页") characters.push_back(link.text);
  }
  return characters;
}

CharacterLookup LookUpCharacter(std::string_view base, std::string_view character,
                                const CharacterQuery& query, const PageFetcher& fetch,
                                const StopFlag& stop,
                                const std::function<void(std::string_view)>& on_stage) {
  CharacterLookup lookup;
  const std::optional<std::string> address = CharacterPageAddress(
      fetch(ServiceUrl(base, CharacterSearchPath(character)), stop), character, base);
  // Without an address the lookup stays not found and nothing more is fetched.
  if (!address) return lookup;
  lookup.found = true;
  if (on_stage) on_stage("字义..");
  lookup.page = ParseCharacterPage(fetch(*address, stop));
  // Related characters are always parsed but dropped unless they were asked for.
  if (!query.related) lookup.page.related.clear();
  // Homophones are skipped when not asked for, when HanziPinyin gives no reading for the
  // character, or once stop is set.
  if (!query.homophones || HanziPinyin(character).empty() || stop.IsSet()) return lookup;
  const std::string reading = WithoutToneMarks(ReadingOf(lookup.page.basic));
  if (reading.empty()) return lookup;
  if (on_stage) on_stage("同音..");
  std::int64_t count = 0;
  for (int i = 1; i <= kMaxHomophonePages && !stop.IsSet(); ++i) {
    const std::string page = fetch(ServiceUrl(base, HomophonePath(reading, i)), stop);
    // Only the first page's announced count is used.
    if (i == 1) count = HomophoneCount(page);
    const std::vector<std::string> found = ParseHomophones(page);
    lookup.homophones.insert(lookup.homophones.end(), found.begin(), found.end());
    // Stops on a page with no characters or once the collected list reaches the announced count;
    // with a count of 0 only page 1 is read. Example: 45 announced and 20 per page stops after
    // page 3, holding 60.
    if (found.empty() || static_cast<std::int64_t>(lookup.homophones.size()) >= count) break;
  }
  return lookup;
}

}  // namespace brenvo

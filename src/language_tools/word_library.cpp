#include "language_tools/word_library.h"

#include "core/split_text.h"
#include "core/utf8.h"
#include "encoding/pinyin.h"
#include "web/url_text.h"
#include "web/web_services.h"

namespace brenvo {
namespace {

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string DoubleSpacesAsLines(std::string text) {
  ReplaceAll(text, "  ", "\r\n");
  return text;
}

}  // namespace

std::string FormatWordList(std::string_view list, const WordFormat& format, std::string_view word) {
  // The words one a line: line breaks at the start and the end go, and so do empty lines
  // (which would otherwise glue their neighbours together or leave empty words).
  std::string text;
  for (const std::string_view line : SplitTextViews(list, "\r\n")) {
    if (line.empty()) continue;
    if (!text.empty()) text += format.separator;
    text.append(line);
  }
  std::string out = format.template_text;
  ReplaceAll(out, "#结果词#", text);
  ReplaceAll(out, "#查询词#", word);
  return out;
}

std::string WordEntryPath(std::string_view word, int k) {
  std::string pinyin;
  for (std::size_t pos = 0; pos < word.size();) {
    const std::size_t start = pos;
    DecodeUtf8At(word, pos);
    pinyin += HanziPinyin(word.substr(start, pos - start));
  }
  return "/jfyc/result_" + pinyin + (k == 0 ? std::string() : std::to_string(k)) + ".html";
}

std::optional<WordEntry> ParseWordEntry(std::string_view page, std::string_view word) {
  if (page.find("【词语】" + std::string(word)) == std::string_view::npos) return std::nullopt;
  const std::string block = FirstBetween(page, "<div class=''text_area14''>", "</div>");
  WordEntry entry;
  entry.synonyms = DoubleSpacesAsLines(FirstBetween(block, "近义词：</strong>", "</p>"));
  entry.antonyms = DoubleSpacesAsLines(FirstBetween(block, "反义词：</strong>", "</p>"));
  return entry;
}

std::string RelatedWordsPath(std::string_view word) {
  return "/jfyc/search_" + PercentEncodeUtf8(word) + "_1.html";
}

std::string ParseRelatedWords(std::string_view page) {
  std::string list = RemoveTags(FirstBetween(page, "<ul class=''txt_list_06''>", "</ul>"));
  std::string out;
  out.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == ' ') continue;
    // Lone LF line ends read as CR LF.
    if (list[i] == '\n' && (i == 0 || list[i - 1] != '\r')) out += '\r';
    out += list[i];
  }
  while (out.find("\r\n\r\n") != std::string::npos) ReplaceAll(out, "\r\n\r\n", "\r\n");
  return out;
}

WordQueryResult QueryWords(std::string_view base, std::string_view query, const WordFormat& format,
                           bool related_words, const PageFetcher& fetch, const StopFlag& stop,
                           const std::function<void(int)>& on_try) {
  WordQueryResult result;
  for (const std::string& word : SplitText(query, "|")) {
    if (word.empty()) continue;
    std::optional<WordEntry> entry;
    for (int k = 0; k < kWordEntryTries && !entry && !stop.IsSet(); ++k) {
      entry = ParseWordEntry(fetch(ServiceUrl(base, WordEntryPath(word, k)), stop), word);
      if (on_try) on_try(k + 1);
    }
    if (stop.IsSet()) break;
    if (!entry) {
      result.not_found = word;
      break;
    }
    result.synonyms += FormatWordList(entry->synonyms, format, word) + "\r\n";
    result.antonyms += FormatWordList(entry->antonyms, format, word) + "\r\n";
    if (!related_words) continue;
    const std::string related = ParseRelatedWords(fetch(ServiceUrl(base, RelatedWordsPath(word)), stop));
    if (stop.IsSet()) break;
    result.related += FormatWordList(related, format, word) + "\r\n";
  }
  return result;
}

std::string NearSynonyms(std::string_view base, std::string_view word, const PageFetcher& fetch,
                         const StopFlag& stop) {
  for (int k = 0; k < kWordEntryTries && !stop.IsSet(); ++k) {
    const std::optional<WordEntry> entry =
        ParseWordEntry(fetch(ServiceUrl(base, WordEntryPath(word, k)), stop), word);
    if (!entry) continue;
    const std::string lines = FormatWordList(entry->synonyms, WordFormat{}, word);
    return lines.empty() ? lines : lines + "\r\n";
  }
  return {};
}

}  // namespace brenvo

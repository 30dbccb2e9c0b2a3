/*
 * Splits text into sentences and derives article titles from it. SentenceSplitter compiles its
 * break pattern once from a separator set. Its Sentences strips tags and blanks, replaces every
 * break with a marker and splits on it; Pick draws a sentence that meets length and content rules.
 * TitleDeriver keeps a splitter, compiled markup and symbol patterns, and three phrase lists, each
 * with a shuffle bag that lasts across calls. Its Derive takes a title from the article's first
 * line or a random sentence, adds phrases, cleans it and fits its length, and may edit the article
 * in place.
 */
#include "generation/article_title.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/split_text.h"
#include "core/utf8.h"
#include "regex/escape.h"
#include "regex/regex_object.h"

namespace brenvo {
namespace {

// Markup tags and character entities, removed from titles and from the text a random
// sentence is taken from.
constexpr std::string_view kMarkupPattern = R"(<.*?>|&[\w#]{1,10};)";
// A run of word characters (ideographs, ASCII letters, digits, underscore, full stop) with
// the non-word characters around it; replaced by the run alone.
constexpr std::string_view kSymbolsPattern =
    R"([^\u4e00-\u9fa5\w\r\n\.]*([\u4e00-\u9fa5\w\.]+)[^\u4e00-\u9fa5\w\r\n\.]*)";
// Each span from "<" to the next ">" holding no other angle bracket.
constexpr std::string_view kTagPattern = "<[^<>]*>";
// Blank lines with their line break, and blanks at either end of every line.
constexpr std::string_view kBlankPattern = "^[　 \\t]*$(\\r\\n)|^[ 　\\t]+|[ 　\\t]+$";
// Breaks are replaced by this marker and the text is split on it, so the separators themselves do
// not stay in the sentences.
constexpr std::string_view kSentenceMarker = "[⊥]";
constexpr std::string_view kIdeographicSpace = "　";

std::unique_ptr<RegexObject> Compile(std::string_view pattern) {
  auto regex = std::make_unique<RegexObject>();
  regex->Create(pattern);
  return regex;
}

// Trims only ASCII and ideographic spaces, at both ends; tabs and line breaks stay.
std::string TrimSpaces(std::string_view text) {
  for (;;) {
    if (!text.empty() && text.front() == ' ') {
      text.remove_prefix(1);
    } else if (text.starts_with(kIdeographicSpace)) {
      text.remove_prefix(kIdeographicSpace.size());
    } else {
      break;
    }
  }
  for (;;) {
    if (!text.empty() && text.back() == ' ') {
      text.remove_suffix(1);
    } else if (text.ends_with(kIdeographicSpace)) {
      text.remove_suffix(kIdeographicSpace.size());
    } else {
      break;
    }
  }
  return std::string(text);
}

std::vector<std::string> PhraseLines(std::string_view list) { return SplitText(list, kCrLf); }

}  // namespace

SentenceSplitter::SentenceSplitter(std::string_view separators)
    : separators_(separators), tags_(Compile(kTagPattern)), blanks_(Compile(kBlankPattern)) {
  // An empty set means the defaults. CR LF and ". " leave the set as units: CR LF turns on breaks
  // at CR LF, CR or LF, and ". " adds a break at a full stop followed by a space. The defaults
  // hold ". ", so with them a full stop or a space alone does not break.
  std::string set(separators.empty() ? DefaultSentenceSeparators() : std::string(separators));
  const bool line_breaks = set.find(kCrLf) != std::string::npos;
  set = ReplaceAll(set, kCrLf, "");
  const bool stop_space = set.find(". ") != std::string::npos;
  set = ReplaceAll(set, ". ", "");
  std::string pattern;
  if (!set.empty()) {
    pattern += '[';
    pattern += EscapeWildcard(set);
    pattern += ']';
  }
  auto add = [&pattern](std::string_view alternative) {
    if (!pattern.empty()) pattern += '|';
    pattern += alternative;
  };
  if (line_breaks) add("\\r\\n|\\r|\\n");
  if (stop_space) add("\\. ");
  // With no characters left and neither unit present, breaks_ stays null and Sentences splits
  // nothing.
  if (!pattern.empty()) breaks_ = Compile(pattern);
}

SentenceSplitter::~SentenceSplitter() = default;

std::vector<std::string> SentenceSplitter::Sentences(std::string_view text) const {
  std::string prepared = tags_->Replace(text, "");
  prepared = blanks_->Replace(prepared, "");
  if (breaks_) prepared = breaks_->Replace(prepared, kSentenceMarker);
  return SplitText(prepared, kSentenceMarker);
}

std::vector<std::string> SentenceSplitter::Breaks(std::string_view text) const {
  std::vector<std::string> breaks;
  if (!breaks_) return breaks;
  breaks_->ForEachMatch(text, [&breaks](const MatchView& match) {
    breaks.emplace_back(match.text);
  });
  return breaks;
}

std::string SentenceSplitter::Pick(std::string_view text, std::int64_t minimum,
                                   std::string_view required, Random& random) const {
  const std::vector<std::string> sentences = Sentences(text);
  if (sentences.empty()) return {};
  const auto n = static_cast<std::int64_t>(sentences.size());
  ShuffleBag bag;
  // Makes up to n draws from a shuffle bag over 1..n. It returns the first sentence that is
  // non-empty, has at least minimum characters when minimum is positive, and contains required.
  for (std::int64_t i = 0; i < n; ++i) {
    const std::string& s = sentences[static_cast<std::size_t>(bag.Draw(1, n, random) - 1)];
    if (s.empty()) continue;
    if (minimum > 0 && static_cast<std::int64_t>(CharCount(s)) < minimum) continue;
    if (!required.empty() && s.find(required) == std::string::npos) continue;
    return s;
  }
  // When no draw passes, any sentence is returned, even an empty or short one.
  return sentences[static_cast<std::size_t>(random.Below(static_cast<std::uint64_t>(n)))];
}

std::string DefaultSentenceSeparators() {
  return ",，。！!？?;；<>/:：()='. {}《》（）、‘’\"“”\r\n";
}

std::string LeftChars(std::string_view text, std::int64_t n) {
  if (n == 0) return {};
  // n counts characters, not bytes; a negative n drops -n characters from the end. For example,
  // "abcde" with -2 gives "abc", and with -5 or less gives an empty string.
  if (n < 0) {
    const auto total = static_cast<std::int64_t>(CharCount(text));
    if (-n >= total) return {};
    n = total + n;
  }
  return std::string(text.substr(0, ByteOffsetOfChar(text, static_cast<std::size_t>(n))));
}

std::string FileNameSafe(std::string_view text) {
  static constexpr std::pair<char, std::string_view> kFullWidth[] = {
      {'\\', "＼"}, {'/', "／"}, {':', "："}, {'*', "＊"},
      {'?', "？"},  {'|', "｜"}, {'<', "＜"}, {'>', "＞"}};
  std::string out;
  out.reserve(text.size());
  // Works byte by byte, which leaves multibyte UTF-8 characters whole, since every character
  // handled here is ASCII.
  for (const char c : text) {
    if (c == '"' || c == '\r' || c == '\n' || c == '\t') continue;
    const auto* wide = std::find_if(std::begin(kFullWidth), std::end(kFullWidth),
                                    [c](const auto& entry) { return entry.first == c; });
    if (wide != std::end(kFullWidth)) {
      out += wide->second;
    } else {
      out += c;
    }
  }
  return out;
}

std::string InsertAtRandomPositions(std::string_view text, std::string_view piece,
                                    std::int64_t count, Random& random) {
  const auto n = static_cast<std::int64_t>(CharCount(text));
  if (n == 0 || count <= 0) return std::string(text);
  std::vector<std::int64_t> positions;
  positions.reserve(static_cast<std::size_t>(count));
  ShuffleBag bag;
  // A position p puts the piece after p characters, so a piece never comes before the first
  // character, and n puts it at the end.
  for (std::int64_t i = 0; i < count; ++i) positions.push_back(bag.Draw(1, n, random));
  std::sort(positions.begin(), positions.end());
  std::string out;
  out.reserve(text.size() + piece.size() * positions.size());
  std::size_t byte = 0;
  std::int64_t chars = 0;
  // Sorted positions are consumed left to right, and equal ones stack pieces at one place. For
  // example, "abcd" with positions 2 and 4 and piece "X" gives "abXcdX".
  for (const std::int64_t position : positions) {
    if (position > chars) {
      const std::size_t length =
          ByteOffsetOfChar(text.substr(byte), static_cast<std::size_t>(position - chars));
      out.append(text.substr(byte, length));
      byte += length;
      chars = position;
    }
    out.append(piece);
  }
  out.append(text.substr(byte));
  return out;
}

std::string PickSentence(std::string_view text, std::string_view separators, std::int64_t minimum,
                         std::string_view required, Random& random) {
  // Each call compiles a new splitter; a SentenceSplitter kept by the caller avoids that for
  // repeated use.
  return SentenceSplitter(separators).Pick(text, minimum, required, random);
}

std::vector<std::string> SplitSentences(std::string_view text, std::string_view separators) {
  return SentenceSplitter(separators).Sentences(text);
}

std::vector<std::string> SentenceBreaks(std::string_view text, std::string_view separators) {
  return SentenceSplitter(separators).Breaks(text);
}

TitleDeriver::TitleDeriver(const TitleSettings& settings, Random& random)
    : settings_(settings),
      random_(random),
      markup_(Compile(kMarkupPattern)),
      symbols_(Compile(kSymbolsPattern)),
      sentences_(std::make_unique<SentenceSplitter>(std::string_view())) {
  position_.phrases = PhraseLines(settings.position_phrases);
  left_.phrases = PhraseLines(settings.left_phrases);
  right_.phrases = PhraseLines(settings.right_phrases);
}

TitleDeriver::~TitleDeriver() = default;

std::string TitleDeriver::Draw(PhraseList& list) {
  const auto n = static_cast<std::int64_t>(list.phrases.size());
  return list.phrases[static_cast<std::size_t>(list.bag.Draw(1, n, random_) - 1)];
}

std::optional<std::string> TitleDeriver::Derive(std::string& article) {
  const TitleSettings& s = settings_;
  std::string title;
  if (s.source == TitleSource::kFirstLine) {
    // The title runs to the first LF, without a trailing CR. remove_first_line erases that line
    // with its LF, or the whole article when it has no LF.
    const std::size_t line_feed = article.find('\n');
    if (line_feed == std::string::npos) {
      title = article;
      if (s.remove_first_line) article.clear();
    } else {
      title = article.substr(0, line_feed);
      if (!title.empty() && title.back() == '\r') title.pop_back();
      if (s.remove_first_line) article.erase(0, line_feed + 1);
    }
  } else {
    const std::string plain = markup_->Replace(article, "");
    title = sentences_->Pick(plain, s.check_minimum ? s.minimum_chars : 0, {}, random_);
  }

  if (s.insert_at_position && !position_.phrases.empty()) {
    const std::string phrase = Draw(position_);
    title = InsertAtRandomPositions(title, phrase, 1, random_);
    if (s.insert_into_article) {
      std::string decoration = s.decoration;
      // Every "?" becomes the drawn phrase, and a decoration without one gets one appended. So
      // "【?】" gives "【phrase】", and an empty decoration gives the phrase alone.
      if (decoration.find('?') == std::string::npos) decoration += '?';
      decoration = ReplaceAll(decoration, "?", phrase);
      article = InsertAtRandomPositions(
          article, decoration,
          random_.IntBetween(s.article_insertions_min, s.article_insertions_max), random_);
    }
  }

  if (s.side_phrases) {
    // last_left_ and last_right_ persist across calls, so an empty list reuses what the member
    // held from an earlier call.
    if (!left_.phrases.empty()) last_left_ = Draw(left_);
    if (!right_.phrases.empty()) last_right_ = Draw(right_);
    if (s.one_side_only) {
      title = random_.IntBetween(1, 2) == 1 ? last_left_ + title : title + last_right_;
    } else {
      title = last_left_ + title + last_right_;
    }
  }

  // Markup is removed again because a first-line title and the added phrases have not been
  // cleaned.
  title = markup_->Replace(title, "");
  // Non-word characters around runs of word characters are dropped, so "【新闻】标题!" becomes "新闻标题".
  if (s.clean_symbols) title = symbols_->Replace(title, "$1");
  title = FileNameSafe(TrimSpaces(title));

  const auto length = [&title] { return static_cast<std::int64_t>(CharCount(title)); };
  // A title over too_long_chars is rejected or cut to keep_chars, and is then not cut to
  // kLongestTitle; any other title is cut to kLongestTitle.
  if (s.check_too_long && length() > s.too_long_chars) {
    if (s.skip_too_long) return std::nullopt;
    title = LeftChars(title, s.keep_chars);
  } else {
    title = LeftChars(title, kLongestTitle);
  }
  // The minimum is checked after cutting, so a cut can cause a rejection. The random length below
  // comes later and can go under the minimum.
  if (s.check_minimum && s.minimum_chars > 0 && length() < s.minimum_chars) return std::nullopt;
  if (s.random_length) {
    title = LeftChars(title, random_.IntBetween(s.random_length_min, s.random_length_max));
  }
  return title;
}

}  // namespace brenvo

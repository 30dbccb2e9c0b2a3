/*
 * Edits one article, a title and a body, as ProcessorSettings asks: keyword insertion, sentence
 * shuffling, a body sentence put into the title, text replacement and the title put into the body.
 * Prepare does all splitting and compiling up front and fails before any article is touched when
 * keywords are missing or the user pattern is unusable. Process then applies the steps in a fixed
 * order, drawing from one Random seeded at construction and from keyword_state_, which lasts
 * across articles. Positions are counted in characters, a CR LF pair being one, through
 * CharacterStarts.
 */
#include "article_tools/article_processor.h"

#include <algorithm>
#include <utility>

#include "core/split_text.h"
#include "core/utf8.h"
#include "generation/article_title.h"
#include "regex/pattern_errors.h"
#include "regex/regex_object.h"

namespace brenvo {
namespace {

// Trimmed like an ASCII space by TrimSpaces.
constexpr std::string_view kIdeographicSpace = "　";

// The byte offsets of the characters of `text` (a CR LF pair is one character), with the
// text's size as the last entry.
std::vector<std::size_t> CharacterStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  // Each character takes at least one byte, so size + 1 entries are enough.
  starts.reserve(text.size() + 1);
  std::size_t pos = 0;
  while (pos < text.size()) {
    starts.push_back(pos);
    // For "ab\r\nc" the starts are 0, 1, 2, 4 and the size 5.
    if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') {
      pos += 2;
    } else {
      DecodeUtf8At(text, pos);
    }
  }
  starts.push_back(text.size());
  return starts;
}

// The characters of a separator text, a CR LF pair counting as one.
std::vector<std::string> Characters(std::string_view text) {
  const std::vector<std::size_t> starts = CharacterStarts(text);
  std::vector<std::string> out;
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
    out.emplace_back(text.substr(starts[i], starts[i + 1] - starts[i]));
  }
  return out;
}

bool IsLatinLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Each pass removes one ASCII or ideographic space from either end, until neither end has one.
std::string_view TrimSpaces(std::string_view text) {
  for (;;) {
    if (!text.empty() && text.front() == ' ') {
      text.remove_prefix(1);
    } else if (text.starts_with(kIdeographicSpace)) {
      text.remove_prefix(kIdeographicSpace.size());
    } else if (!text.empty() && text.back() == ' ') {
      text.remove_suffix(1);
    } else if (text.ends_with(kIdeographicSpace)) {
      text.remove_suffix(kIdeographicSpace.size());
    } else {
      return text;
    }
  }
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Every occurrence of `from` (not empty) replaced by `to`; ASCII letters compare without
// case when `ignore_case`.
std::string ReplaceText(std::string_view text, std::string_view from, std::string_view to,
                        bool ignore_case) {
  if (!ignore_case) return ReplaceAll(text, from, to);
  // Only A–Z change, so the folded copy keeps every byte offset of text, and matches found in it
  // are cut out of the original; unmatched text keeps its case, and "Cat cat" with "cat" to "dog"
  // gives "dog dog".
  std::string folded(text);
  std::transform(folded.begin(), folded.end(), folded.begin(), AsciiLower);
  std::string needle(from);
  std::transform(needle.begin(), needle.end(), needle.begin(), AsciiLower);
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t found = folded.find(needle, pos);
    if (found == std::string::npos) break;
    out.append(text.substr(pos, found - pos));
    out.append(to);
    pos = found + needle.size();
  }
  out.append(text.substr(pos));
  return out;
}

// The separators a title is shuffled at, and those of the body sentence put into a title.
constexpr std::string_view kTitleSentenceSeparators = " ,。，？！";
constexpr std::string_view kPickedSentenceSeparators = ",。，？！\r\n";

// Errors stay in the returned object; Prepare checks only the user pattern, through
// InvalidPatternText.
std::unique_ptr<RegexObject> Compile(std::string_view pattern, bool ignore_case) {
  auto regex = std::make_unique<RegexObject>();
  regex->Create(pattern, ignore_case, true, true);
  return regex;
}

}  // namespace

// Each draw picks a character; a Latin letter moves the insertion to a word edge. For "ab cd",
// drawing 'c' (no space follows its word) inserts at the very front, and drawing 'a' (no space
// before) inserts after the space, before "cd". Other characters take the piece right after them,
// followed by a space only when that character is a space. Empty text gives empty output.
std::string InsertWords(std::string_view text, std::string_view piece, std::int64_t count,
                        Random& random) {
  if (text.empty()) return {};
  const std::vector<std::size_t> starts = CharacterStarts(text);
  const auto n = static_cast<std::int64_t>(starts.size() - 1);
  auto is_space = [&](std::int64_t index) { return text[starts[index]] == ' '; };

  struct Insertion {
    std::int64_t after;  // characters before the insertion point
    bool spaced;         // the piece is followed by one space
  };
  std::vector<Insertion> insertions;
  ShuffleBag bag;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t p = bag.Draw(1, n, random) - 1;  // 0-based character
    const char c = text[starts[p]];
    if (IsLatinLetter(c)) {
      std::int64_t before = p - 1;
      while (before >= 0 && !is_space(before)) --before;
      std::int64_t after = p + 1;
      while (after < n && !is_space(after)) ++after;
      if (after >= n) {
        insertions.push_back({0, true});
      } else if (before >= 0 && p - before < after - p) {
        insertions.push_back({before + 1, true});
      } else {
        insertions.push_back({after + 1, true});
      }
    } else {
      insertions.push_back({p + 1, c == ' '});
    }
  }
  // Stable, so insertions at the same point keep the order they were drawn in.
  std::stable_sort(insertions.begin(), insertions.end(),
                   [](const Insertion& a, const Insertion& b) { return a.after < b.after; });
  std::string out;
  out.reserve(text.size() + (piece.size() + 1) * insertions.size());
  std::size_t byte = 0;
  for (const Insertion& insertion : insertions) {
    // after can equal n, where starts holds the text size, meaning the end of the text.
    const std::size_t point = starts[insertion.after];
    out.append(text.substr(byte, point - byte));
    byte = point;
    out.append(piece);
    if (insertion.spaced) out += ' ';
  }
  out.append(text.substr(byte));
  return out;
}

std::string ShuffleSentences(std::string_view text, std::string_view separators, Random& random) {
  return ShuffleSentences(text, SentenceSplitter(separators), random);
}

std::string ShuffleSentences(std::string_view text, const SentenceSplitter& splitter,
                             Random& random) {
  const std::vector<std::string> sentences = splitter.Sentences(text);
  // With no sentences the text is returned unchanged.
  if (sentences.empty()) return std::string(text);
  std::vector<std::string> breaks = splitter.Breaks(text);
  // Breaks come from the text, else from the separator characters, else one empty break, so
  // break_count is at least 1 and the draw range stays valid.
  if (breaks.empty()) breaks = Characters(splitter.separators());
  if (breaks.empty()) breaks.emplace_back();
  const auto n = static_cast<std::int64_t>(sentences.size());
  const auto break_count = static_cast<std::int64_t>(breaks.size());
  ShuffleBag sentence_bag;
  ShuffleBag break_bag;
  std::string out;
  out.reserve(text.size() + 16);
  for (std::int64_t i = 0; i < n; ++i) {
    const std::string& sentence =
        sentences[static_cast<std::size_t>(sentence_bag.Draw(1, n, random) - 1)];
    if (!TrimSpaces(sentence).empty()) {
      if (!out.empty()) {
        out += breaks[static_cast<std::size_t>(break_bag.Draw(1, break_count, random) - 1)];
      }
      out += sentence;
    } else if (random.IntBetween(1, 10) <= 7 && !out.empty()) {
      out += kCrLf;
    }
  }
  return out;
}

std::string BatchFileName(std::string_view title) {
  static constexpr std::pair<char, std::string_view> kFullWidth[] = {
      {'\\', "＼"}, {'/', "／"}, {':', "："}, {'*', "＊"}, {'?', "？"}, {'|', "｜"}};
  std::string name;
  name.reserve(title.size());
  for (const char c : title) {
    if (c == '"' || c == '\r' || c == '\n' || c == '\0') continue;
    const auto* wide = std::find_if(std::begin(kFullWidth), std::end(kFullWidth),
                                    [c](const auto& entry) { return entry.first == c; });
    if (wide != std::end(kFullWidth)) {
      name += wide->second;
    } else {
      name += c;
    }
  }
  // "<.+?>": from each "<" to the first ">" after at least one character.
  std::string out;
  out.reserve(name.size());
  std::size_t pos = 0;
  while (pos < name.size()) {
    const std::size_t open = name.find('<', pos);
    if (open == std::string::npos) break;
    // The search starts two bytes past "<", so at least one character must lie between.
    const std::size_t close =
        open + 2 <= name.size() ? name.find('>', open + 2) : std::string::npos;
    if (close == std::string::npos) break;
    out.append(name, pos, open - pos);
    pos = close + 1;
  }
  out.append(name, pos, std::string::npos);
  return out;
}

ArticleProcessor::ArticleProcessor(const ProcessorSettings& settings, std::uint64_t seed)
    : settings_(settings), random_(seed) {}

ArticleProcessor::~ArticleProcessor() = default;

// Fails when an insertion mode is on without keywords; an empty separator list gets one empty
// entry so Separator always has a choice, and pattern_ stays null unless regex replacement has a
// pattern.
Result<std::shared_ptr<ArticleProcessor>> ArticleProcessor::Prepare(
    const ProcessorSettings& settings, std::uint64_t seed) {
  std::shared_ptr<ArticleProcessor> processor(new ArticleProcessor(settings, seed));
  processor->keywords_ = SplitText(settings.keywords, kCrLf);
  if ((settings.title_insert || settings.body_insert) && processor->keywords_.empty()) {
    return Error{std::string(kNoKeywordsMessage)};
  }
  processor->separators_ = Characters(settings.separators);
  if (processor->separators_.empty()) processor->separators_.emplace_back();
  if (settings.replace && settings.regex && !settings.pattern.empty()) {
    processor->pattern_ = Compile(settings.pattern, settings.ignore_case);
    // A pattern that cannot be used stops the run before any article is touched.
    if (auto error = InvalidPatternText(*processor->pattern_)) return Error{std::move(*error)};
  }
  // Matches a line of only tabs, spaces or ideographic spaces with its CR LF; InsertIntoBody turns
  // such lines into bare line breaks.
  processor->blank_lines_ = Compile("^[\\t 　]+$\\r\\n", false);
  processor->title_sentences_ = std::make_unique<SentenceSplitter>(kTitleSentenceSeparators);
  processor->body_sentences_ = std::make_unique<SentenceSplitter>(settings.shuffle_separators);
  processor->picked_sentences_ = std::make_unique<SentenceSplitter>(kPickedSentenceSeparators);
  return processor;
}

// Returns the keyword without prefix or suffix. Sequential mode wraps: with 3 keywords and next 5
// it picks index 2 and sets next to 3, so the following call picks 0.
std::string ArticleProcessor::DrawBare(KeywordState& state) {
  const auto n = static_cast<std::int64_t>(keywords_.size());
  if (n == 0) return {};
  std::size_t index = 0;
  switch (settings_.call) {
    case KeywordCall::kNonRepeating:
      index = static_cast<std::size_t>(state.bag.Draw(1, n, random_) - 1);
      break;
    case KeywordCall::kNatural:
      index = static_cast<std::size_t>(random_.Below(static_cast<std::uint64_t>(n)));
      break;
    case KeywordCall::kSequential:
      index = state.next % keywords_.size();
      state.next = index + 1;
      break;
  }
  return keywords_[index];
}

std::string ArticleProcessor::Separator() {
  return separators_[static_cast<std::size_t>(random_.Below(separators_.size()))];
}

// kEither chooses before or after with equal odds; any other place inserts one copy inside the
// title through InsertWords, without the separator.
std::string ArticleProcessor::Place(TitlePlace place, std::string_view title,
                                    std::string_view piece, std::string_view separator) {
  if (place == TitlePlace::kEither) {
    place = random_.Below(2) == 0 ? TitlePlace::kBefore : TitlePlace::kAfter;
  }
  switch (place) {
    case TitlePlace::kBefore:
      return std::string(piece).append(separator).append(title);
    case TitlePlace::kAfter:
      return std::string(title).append(separator).append(piece);
    default:
      return InsertWords(title, piece, 1, random_);
  }
}

// Three modes: insertions across the whole body, insertions per paragraph or sentence, or the
// keyword at either end of each line.
void ArticleProcessor::InsertIntoBody(std::string& body, const std::string& keyword) {
  const ProcessorSettings& s = settings_;
  if (s.whole_body) {
    body = InsertWords(body, keyword, random_.IntBetween(s.body_min, s.body_max), random_);
    return;
  }
  body = blank_lines_->Replace(body, "\r\n");
  if (s.paragraph == ParagraphMode::kInParagraph || s.paragraph == ParagraphMode::kInSentence) {
    const std::string separator = s.paragraph == ParagraphMode::kInParagraph ? std::string(kCrLf)
                                  : s.sentence_end.empty()                   ? std::string("。")
                                                                             : s.sentence_end;
    const std::int64_t low = std::max<std::int64_t>(1, s.paragraph_min);
    // With paragraph_min 0 and paragraph_max 3, each piece gets 1 to 3 insertions.
    const std::int64_t high = s.paragraph_max < low ? 1 : s.paragraph_max;
    KeywordState own;  // "每次插入不同关键词": a bag and counter of this article only
    std::string joined;
    for (std::string& piece : SplitText(body, separator)) {
      if (!piece.empty()) {
        const std::int64_t m = random_.IntBetween(low, high);
        for (std::int64_t i = 0; i < m; ++i) {
          piece = InsertWords(piece, s.different_each ? DrawBare(own) : keyword, 1, random_);
        }
      }
      // Separators are only added once joined has text, so empty pieces before the first filled
      // one leave no trace.
      if (joined.empty()) {
        joined = std::move(piece);
      } else {
        joined += separator;
        joined += piece;
      }
    }
    body = std::move(joined);
    return;
  }
  bool before = s.paragraph == ParagraphMode::kAround || s.paragraph == ParagraphMode::kBefore;
  bool after = s.paragraph == ParagraphMode::kAround || s.paragraph == ParagraphMode::kAfter;
  // The side is chosen once per article and used for every line.
  if (s.paragraph == ParagraphMode::kBeforeOrAfter) {
    before = random_.Below(2) == 0;
    after = !before;
  }
  std::string out;
  out.reserve(body.size() + keyword.size() * 16);
  std::size_t pos = 0;
  while (pos < body.size()) {
    const std::size_t end = body.find_first_of("\r\n", pos);
    const std::size_t line_end = end == std::string::npos ? body.size() : end;
    if (line_end > pos) {
      if (before) out += keyword;
      out.append(body, pos, line_end - pos);
      if (after) out += keyword;
    }
    if (end == std::string::npos) break;
    // CR and LF are copied one at a time, so in "a\r\nb" the empty span between them gets no
    // keyword.
    out += body[end];
    pos = end + 1;
  }
  body = std::move(out);
}

void ArticleProcessor::ReplaceInBody(std::string& body) {
  const ProcessorSettings& s = settings_;
  if (s.regex) {
    if (pattern_ != nullptr) body = pattern_->Replace(body, s.replacement);
    return;
  }
  // Pairs are applied in order, each seeing the previous results; a pattern with no matching
  // replacement is removed, so "a|b" with "x" turns a into x and deletes b.
  const std::vector<std::string> patterns = SplitText(s.pattern, "|");
  const std::vector<std::string> replacements = SplitText(s.replacement, "|");
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (patterns[i].empty()) continue;
    body = ReplaceText(body, patterns[i], i < replacements.size() ? replacements[i] : "",
                       s.ignore_case);
  }
}

void ArticleProcessor::Process(std::string& title, std::string& body) {
  const ProcessorSettings& s = settings_;
  const std::string entry_title = title;
  std::string keyword;
  // One keyword per article serves both title and body.
  if (s.title_insert || s.body_insert) keyword = s.prefix + DrawBare(keyword_state_) + s.suffix;
  if (s.title_insert) {
    if (s.clear_title) title.clear();
    title = Place(s.title_place, title, keyword, Separator());
  }
  if (s.body_insert) InsertIntoBody(body, keyword);
  if (s.shuffle_title) title = ShuffleSentences(title, *title_sentences_, random_);
  if (s.sentence_into_title) {
    const std::string sentence = picked_sentences_->Pick(body, 0, {}, random_);
    title = Place(s.sentence_place, title, sentence, " ");
  }
  // Replacing and shuffling come before the title goes into the body, so the inserted title is
  // neither replaced nor shuffled; entry_title keeps the title as it came in.
  if (s.replace) ReplaceInBody(body);
  if (s.shuffle_body) body = ShuffleSentences(body, *body_sentences_, random_);
  if (s.title_into_body) {
    body = InsertWords(body, s.original_title ? entry_title : title,
                       random_.IntBetween(s.title_min, s.title_max), random_);
  }
}

}  // namespace brenvo

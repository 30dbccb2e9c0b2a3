#ifndef BRENVO_GENERATION_ARTICLE_TITLE_H_
#define BRENVO_GENERATION_ARTICLE_TITLE_H_

// Article titles: where a title comes from (the first line or a random sentence), the
// phrases that decorate it, the cleaning that makes it a file name, and the length rules
// that cut it or skip the article. Lengths count characters, a CR LF pair as one.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/random.h"
#include "core/shuffle_bag.h"

namespace brenvo {

class RegexObject;

enum class TitleSource { kFirstLine, kRandomSentence };

// The group "文章标题设置" of the generation panel, read once per run. Phrase lists are
// kept as the panel keeps them: one phrase per CR LF line.
struct TitleSettings {
  TitleSource source = TitleSource::kFirstLine;  // "文章首行" / "随机提取"
  bool remove_first_line = false;                // "去掉首行"

  bool insert_at_position = false;          // "标题随机位置插词"
  std::string position_phrases;             // "位置词组"
  bool insert_into_article = false;         // "该词同时插入到文章"
  std::string decoration = "<b>?</b>";      // "组合："; every "?" stands for the phrase
  std::int64_t article_insertions_min = 2;  // "随机：" … "到" … "次"
  std::int64_t article_insertions_max = 4;

  bool side_phrases = false;   // "左右两边插入词"
  std::string left_phrases;    // "左边词组"
  std::string right_phrases;   // "右边词组"
  bool one_side_only = false;  // "左或右随机其一"

  bool clean_symbols = false;  // "清除标题中的非文字符号"

  bool check_too_long = false;        // "检测字数超出"
  std::int64_t too_long_chars = 200;  // "编辑框字数"
  bool skip_too_long = false;         // "跳过该篇生成"; otherwise "截取左边"
  std::int64_t keep_chars = 100;      // "编辑框保留字数"

  bool check_minimum = false;      // "限定最少字数"
  std::int64_t minimum_chars = 5;  // "字数："

  bool random_length = false;           // "标题字数随机"
  std::int64_t random_length_min = 20;  // "编辑框字数最少"
  std::int64_t random_length_max = 50;  // "编辑框字数最多"
};

// A title that is not cut by the user's own rules is cut to this many characters.
inline constexpr std::int64_t kLongestTitle = 212;

// The first n characters (CR LF counting one); n = 0 gives the empty text, a negative n
// drops -n characters from the end, a text not longer than n comes back whole.
std::string LeftChars(std::string_view text, std::int64_t n);

// The title cleaning of file names: \ / : * ? | < > become their full-width forms, the
// double quote goes, and so does every CR, LF and TAB.
std::string FileNameSafe(std::string_view text);

// `piece` inserted after `count` characters of `text` drawn without repeats (repeats only
// once count exceeds the length), never before the first character and never inside a
// CR LF pair. An empty text comes back unchanged.
std::string InsertAtRandomPositions(std::string_view text, std::string_view piece,
                                    std::int64_t count, Random& random);

// The sentence choice: `text` without markup and blank lines is cut at the separators
// (empty: the default set of Chinese and ASCII punctuation and line breaks), and the first
// sentence, in random order, that is not empty, is at least `minimum` characters long (when
// above 0) and contains `required` (when not empty) is taken; when none qualifies, any
// sentence at random.
std::string PickSentence(std::string_view text, std::string_view separators, std::int64_t minimum,
                         std::string_view required, Random& random);

// The default separators of PickSentence.
std::string DefaultSentenceSeparators();

// Cuts texts into sentences as PickSentence does; its patterns are built once, so a run over
// many texts with one separator set keeps one splitter.
class SentenceSplitter {
 public:
  explicit SentenceSplitter(std::string_view separators);
  ~SentenceSplitter();
  SentenceSplitter(const SentenceSplitter&) = delete;
  SentenceSplitter& operator=(const SentenceSplitter&) = delete;

  // The separators it was built from, as given.
  const std::string& separators() const { return separators_; }
  // The sentences of `text`, in text order, empty ones included.
  std::vector<std::string> Sentences(std::string_view text) const;
  // The separators as they occur in `text`, in text order.
  std::vector<std::string> Breaks(std::string_view text) const;
  // PickSentence with these separators.
  std::string Pick(std::string_view text, std::int64_t minimum, std::string_view required,
                   Random& random) const;

 private:
  std::string separators_;
  std::unique_ptr<RegexObject> tags_;
  std::unique_ptr<RegexObject> blanks_;
  std::unique_ptr<RegexObject> breaks_;
};

// The sentences PickSentence chooses from, in text order, empty ones included.
std::vector<std::string> SplitSentences(std::string_view text, std::string_view separators);
// The separators of PickSentence as they occur in `text` (before markup and blank lines are
// removed), in text order.
std::vector<std::string> SentenceBreaks(std::string_view text, std::string_view separators);

// Derives the titles of one run: holds the phrase lists with their bags and the last side
// phrases drawn, so phrases go round once each before repeating, across the run's articles.
class TitleDeriver {
 public:
  TitleDeriver(const TitleSettings& settings, Random& random);
  ~TitleDeriver();
  TitleDeriver(const TitleDeriver&) = delete;
  TitleDeriver& operator=(const TitleDeriver&) = delete;

  // The title of `article`, or nothing when the article is to be skipped. The article may
  // change: its first line removed, the position phrase inserted.
  std::optional<std::string> Derive(std::string& article);

 private:
  struct PhraseList {
    std::vector<std::string> phrases;
    ShuffleBag bag;
  };
  std::string Draw(PhraseList& list);

  TitleSettings settings_;
  Random& random_;
  PhraseList position_, left_, right_;
  std::string last_left_, last_right_;
  std::unique_ptr<RegexObject> markup_;
  std::unique_ptr<RegexObject> symbols_;
  std::unique_ptr<SentenceSplitter> sentences_;
};

}  // namespace brenvo

#endif  // BRENVO_GENERATION_ARTICLE_TITLE_H_

#ifndef BRENVO_ARTICLE_TOOLS_ARTICLE_PROCESSOR_H_
#define BRENVO_ARTICLE_TOOLS_ARTICLE_PROCESSOR_H_

// The article processor: keywords inserted into titles and bodies, a sentence of the body
// put into the title, replacements in the body, sentences shuffled and the title inserted
// into the body. The word-aware insertion (InsertWords) serves the string inserter too.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/random.h"
#include "core/result.h"
#include "core/shuffle_bag.h"

namespace brenvo {

class RegexObject;
class SentenceSplitter;

// `piece` inserted `count` times at random places of `text`, never inside a word of Latin
// letters (it goes next to the nearest space, followed by a space of its own), never before
// the first character of a text without spaces, never inside a CR LF pair. An empty text
// stays empty.
std::string InsertWords(std::string_view text, std::string_view piece, std::int64_t count,
                        Random& random);

// The sentences of `text` (cut at any of the characters of `separators`, with line breaks
// and ". " as PickSentence cuts) in random order, joined by separators drawn from those
// that occur in the text. Blank sentences become line breaks now and then. A text with no
// sentence comes back unchanged.
std::string ShuffleSentences(std::string_view text, std::string_view separators,
                             Random& random);
// The same with a splitter built once for many texts.
std::string ShuffleSentences(std::string_view text, const SentenceSplitter& splitter,
                             Random& random);

// A title as a file name: \ / : * ? | become their full-width forms, the double quote and
// line breaks go, and so does every markup tag ("<…>").
std::string BatchFileName(std::string_view title);

// "不重复随机", "自然随机", "顺序调用".
enum class KeywordCall { kNonRepeating = 0, kNatural = 1, kSequential = 2 };
// "随机位置", "标题前", "标题后", "标题前或后".
enum class TitlePlace { kRandom = 0, kBefore = 1, kAfter = 2, kEither = 3 };
// "段落内随机位置", "段落前后", "段落前", "段落后", "段落前或段落后", "句子内随机位置".
enum class ParagraphMode {
  kInParagraph = 0,
  kAround = 1,
  kBefore = 2,
  kAfter = 3,
  kBeforeOrAfter = 4,
  kInSentence = 5,
};
// "文件编码：": how input files are read.
enum class ArticleEncoding { kAnsi = 0, kUtf8 = 1, kUnicode = 2 };

// The processor window's settings, with its defaults.
struct ProcessorSettings {
  std::string keywords;  // one per CR LF line
  KeywordCall call = KeywordCall::kNonRepeating;
  std::string prefix, suffix;

  bool title_insert = false;
  TitlePlace title_place = TitlePlace::kRandom;
  std::string separators = "，！ ？";
  bool clear_title = false;

  bool body_insert = false;
  bool whole_body = true;  // "全文随机"; otherwise "段落插入"
  std::int64_t body_min = 2, body_max = 6;
  ParagraphMode paragraph = ParagraphMode::kInParagraph;
  std::int64_t paragraph_min = 1, paragraph_max = 6;
  bool different_each = false;
  std::string sentence_end = "。";

  bool shuffle_title = false;

  bool sentence_into_title = false;
  TitlePlace sentence_place = TitlePlace::kRandom;

  bool replace = false;
  std::string pattern, replacement;
  bool regex = false;
  bool ignore_case = false;

  bool shuffle_body = false;
  std::string shuffle_separators = "。！\r\n，,？";

  bool title_into_body = false;
  std::int64_t title_min = 1, title_max = 4;
  bool original_title = false;

  ArticleEncoding encoding = ArticleEncoding::kAnsi;
  std::string folder_filter = "*.txt";
};

inline constexpr std::string_view kNoKeywordsMessage = "请先添加关键词组！";

// One batch (or one quick preview): the settings with the keyword bag and counter, the
// separators and the replacement pattern, prepared once.
class ArticleProcessor {
 public:
  // The batch preparation; fails with kNoKeywordsMessage when keywords are to be inserted
  // and the list is empty.
  static Result<std::shared_ptr<ArticleProcessor>> Prepare(const ProcessorSettings& settings,
                                                          std::uint64_t seed);
  ~ArticleProcessor();
  ArticleProcessor(const ArticleProcessor&) = delete;
  ArticleProcessor& operator=(const ArticleProcessor&) = delete;

  // Processes one article in place.
  void Process(std::string& title, std::string& body);

  const ProcessorSettings& settings() const { return settings_; }

 private:
  struct KeywordState {
    ShuffleBag bag;
    std::size_t next = 0;
  };
  ArticleProcessor(const ProcessorSettings& settings, std::uint64_t seed);
  std::string DrawBare(KeywordState& state);
  std::string Separator();
  std::string Place(TitlePlace place, std::string_view title, std::string_view piece,
                    std::string_view separator);
  void InsertIntoBody(std::string& body, const std::string& keyword);
  void ReplaceInBody(std::string& body);

  ProcessorSettings settings_;
  Random random_;
  std::vector<std::string> keywords_;
  KeywordState keyword_state_;
  std::vector<std::string> separators_;
  std::unique_ptr<RegexObject> pattern_;
  std::unique_ptr<RegexObject> blank_lines_;
  std::unique_ptr<SentenceSplitter> title_sentences_;
  std::unique_ptr<SentenceSplitter> body_sentences_;
  std::unique_ptr<SentenceSplitter> picked_sentences_;
};

}  // namespace brenvo

#endif  // BRENVO_ARTICLE_TOOLS_ARTICLE_PROCESSOR_H_

#ifndef BRENVO_EXCHANGE_TEXT_PROCESSING_H_
#define BRENVO_EXCHANGE_TEXT_PROCESSING_H_

// The processing chain that imported texts (and the templates of a library, in a batch) go
// through: tags removed, the name put on top, known element names bracketed, the first line
// wrapped in a prefix and suffix, a text inserted after a randomly chosen marker.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "composition/name_bracketing.h"
#include "core/random.h"
#include "core/result.h"
#include "regex/regex_object.h"

namespace brenvo {

enum class BracketScope { kFirstLine, kRemainingLines, kWholeText };

struct ProcessingOptions {
  bool strip_first_line_tags = false;  // "去除首行HTML"
  bool strip_all_tags = false;         // "去除全文HTML"
  bool name_on_first_line = false;     // "文件名插入到首行"
  bool bracket_names = false;          // "根据当前元素库自动套【元素名】"
  BracketScope bracket_scope = BracketScope::kWholeText;
  bool wrap_first_line = false;  // "首行插入前后缀"
  std::string prefix = "【前缀】";
  std::string suffix = "【后缀】";
  bool insert_at_marker = false;  // "在第"
  std::string start = "2";        // texts of the boxes, read as whole numbers
  std::string end = "4";
  std::string insert_text = "【图片】";
  std::string markers = "<br>|</p>|<br />";

  // Whether any step changes a text.
  bool AnyStep() const {
    return strip_first_line_tags || strip_all_tags || name_on_first_line || AnyBatchStep();
  }
  // Whether one of the steps that the batch over template libraries requires is on.
  bool AnyBatchStep() const { return bracket_names || wrap_first_line || insert_at_marker; }
};

inline constexpr std::string_view kNoMarkerMessage = "定位符号至少有一个，多个以|隔开";

struct FirstLine {
  std::string first;  // trimmed, tags removed when the options say so
  std::string rest;   // everything after the first line's end, unchanged
};

// One chain, set up for one action and then used by one thread.
class TextProcessor {
 public:
  TextProcessor();
  TextProcessor(const TextProcessor&) = delete;
  TextProcessor& operator=(const TextProcessor&) = delete;

  // Takes the options; `element_names` are the names bracketing looks for. Fails with the
  // message to show when the marker row is on and gives no marker.
  Status Prepare(const ProcessingOptions& options, std::vector<std::string> element_names);
  const ProcessingOptions& options() const { return options_; }

  // The first line that is not empty once tags (with "去除首行HTML") and surrounding blanks
  // are gone, and everything after its line end; empty lines before it are dropped.
  FirstLine SplitFirstLine(std::string_view text);
  // Every step that is on, in order, for a text imported under `name`.
  std::string Process(std::string_view text, std::string_view name, Random& random);
  // Inserts the insert text after one of the marker occurrences numbered start..end (in
  // text order, the occurrences of all markers pooled); unchanged when there is none.
  std::string InsertAtMarker(std::string_view text, Random& random) const;

 private:
  std::string RemoveTags(std::string_view text);
  std::string Bracket(std::string_view text) const;

  ProcessingOptions options_;
  std::unique_ptr<ElementNameMatcher> matcher_;
  std::vector<std::string> markers_;
  RegexObject tags_;
  RegexObject first_line_;
};

}  // namespace brenvo

#endif  // BRENVO_EXCHANGE_TEXT_PROCESSING_H_

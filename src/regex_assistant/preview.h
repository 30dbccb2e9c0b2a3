#ifndef BRENVO_REGEX_ASSISTANT_PREVIEW_H_
#define BRENVO_REGEX_ASSISTANT_PREVIEW_H_

// The workbench's two previews: the rows of an extraction and the text of a replacement.
// Both may run on a worker thread and end early when their stop flag is set (a newer edit
// supersedes them).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "regex/regex_object.h"

namespace brenvo {

class StopFlag;

struct RegexFlags {
  bool ignore_case = true;
  bool multiline = false;
  bool global = true;
};

// Why a pattern found nothing, for the header and the status line.
struct PatternProblem {
  bool valid = true;
  std::string message;         // PCRE2's message for an invalid pattern
  std::size_t offset = 0;      // characters of the pattern before the error
  bool limit_reached = false;  // backtracking without end was cut off
};

class ExtractionPreview {
 public:
  ExtractionPreview() = default;
  ExtractionPreview(std::string subject, std::vector<RegexMatch> matches, int group_count,
                    PatternProblem problem, bool stopped);

  std::size_t RowCount() const { return matches_.size(); }
  int GroupCount() const { return group_count_; }
  std::string_view MatchText(std::size_t row) const;             // row is 0-based
  std::string_view GroupText(std::size_t row, int group) const;  // group is 1-based
  std::vector<std::string_view> GroupTexts(std::size_t row) const;
  const RegexMatch& Match(std::size_t row) const { return matches_[row]; }
  const PatternProblem& Problem() const { return problem_; }
  bool Stopped() const { return stopped_; }

  // "提取结果 - 提取数量:n,子文本数量:g", or "提取结果 - 完全没有匹配项目" (shown in red);
  // a run cut off for backtracking without end adds a notice.
  std::string HeaderCaption() const;
  bool HeaderIsAlert() const { return matches_.empty(); }
  // One line about an invalid or cut-off pattern for the status line; empty when all is well.
  std::string ProblemText() const;

  // The rows formatted by a column template, joined by `line_end`.
  std::string CopyByTemplate(std::string_view column_template, std::string_view line_end) const;

 private:
  std::string subject_;
  std::vector<RegexMatch> matches_;
  int group_count_ = 0;
  PatternProblem problem_;
  bool stopped_ = false;
};

// Column title of capture group j: "子文本 (j)".
std::string GroupColumnTitle(int group);

ExtractionPreview RunExtractionPreview(std::string_view pattern, const RegexFlags& flags,
                                       std::string_view text, const StopFlag* stop = nullptr);

struct ReplacementPreview {
  std::string text;
  PatternProblem problem;
  bool stopped = false;
};

ReplacementPreview RunReplacementPreview(std::string_view pattern, const RegexFlags& flags,
                                         std::string_view text, std::string_view replacement,
                                         const StopFlag* stop = nullptr);

// The status line text of a problem (empty when there is none).
std::string DescribeProblem(const PatternProblem& problem);

}  // namespace brenvo

#endif  // BRENVO_REGEX_ASSISTANT_PREVIEW_H_

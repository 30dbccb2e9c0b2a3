#include "regex_assistant/preview.h"

#include <utility>

#include "core/stop_flag.h"
#include "regex/pattern_errors.h"
#include "regex_assistant/column_template.h"

namespace brenvo {
namespace {

PatternProblem ProblemOf(const RegexObject& regex) {
  PatternProblem problem;
  problem.valid = regex.PatternValid();
  if (!problem.valid) {
    problem.message = regex.ErrorMessage();
    problem.offset = regex.ErrorOffset();
  }
  problem.limit_reached = regex.LimitReached();
  return problem;
}

}  // namespace

ExtractionPreview::ExtractionPreview(std::string subject, std::vector<RegexMatch> matches,
                                     int group_count, PatternProblem problem, bool stopped)
    : subject_(std::move(subject)),
      matches_(std::move(matches)),
      group_count_(group_count),
      problem_(std::move(problem)),
      stopped_(stopped) {}

std::string_view ExtractionPreview::MatchText(std::size_t row) const {
  const RegexMatch& m = matches_[row];
  return std::string_view(subject_).substr(m.byte_offset, m.byte_length);
}

std::string_view ExtractionPreview::GroupText(std::size_t row, int group) const {
  const RegexMatch& m = matches_[row];
  if (group < 1 || static_cast<std::size_t>(group) > m.groups.size()) return {};
  const RegexMatch::Group& g = m.groups[static_cast<std::size_t>(group - 1)];
  if (!g.matched) return {};
  return std::string_view(subject_).substr(g.byte_offset, g.byte_length);
}

std::vector<std::string_view> ExtractionPreview::GroupTexts(std::size_t row) const {
  std::vector<std::string_view> groups;
  groups.reserve(static_cast<std::size_t>(group_count_));
  for (int j = 1; j <= group_count_; ++j) groups.push_back(GroupText(row, j));
  return groups;
}

std::string ExtractionPreview::HeaderCaption() const {
  std::string caption = matches_.empty()
                            ? std::string("提取结果 - 完全没有匹配项目")
                            : "提取结果 - 提取数量:" + std::to_string(matches_.size()) +
                                  ",子文本数量:" + std::to_string(group_count_);
  // A cut-off run says so where the user looks, whether it found something or not.
  if (problem_.limit_reached) caption += "（回溯过多，已中断）";
  return caption;
}

std::string ExtractionPreview::ProblemText() const { return DescribeProblem(problem_); }

std::string ExtractionPreview::CopyByTemplate(std::string_view column_template,
                                              std::string_view line_end) const {
  const ColumnTemplate compiled(column_template, static_cast<std::size_t>(group_count_));
  std::string out;
  for (std::size_t row = 0; row < matches_.size(); ++row) {
    if (row > 0) out.append(line_end);
    compiled.AppendLine(out, row + 1, MatchText(row), GroupTexts(row));
  }
  return out;
}

std::string GroupColumnTitle(int group) { return "子文本 (" + std::to_string(group) + ")"; }

std::string DescribeProblem(const PatternProblem& problem) {
  if (!problem.valid) {
    return InvalidPatternText(problem.message, problem.offset);
  }
  if (problem.limit_reached) return "表达式回溯过多，匹配已中断，请改写表达式";
  return {};
}

ExtractionPreview RunExtractionPreview(std::string_view pattern, const RegexFlags& flags,
                                       std::string_view text, const StopFlag* stop) {
  RegexObject regex;
  regex.SetStopFlag(stop);
  regex.Create(pattern, flags.ignore_case, flags.multiline, flags.global);
  regex.Execute(text);
  const bool stopped = stop != nullptr && stop->IsSet();
  return ExtractionPreview(std::string(text), regex.Matches(), regex.SubmatchCount(),
                           ProblemOf(regex), stopped);
}

ReplacementPreview RunReplacementPreview(std::string_view pattern, const RegexFlags& flags,
                                         std::string_view text, std::string_view replacement,
                                         const StopFlag* stop) {
  RegexObject regex;
  regex.SetStopFlag(stop);
  regex.Create(pattern, flags.ignore_case, flags.multiline, flags.global);
  ReplacementPreview preview;
  preview.text = regex.Replace(text, replacement);
  preview.problem = ProblemOf(regex);
  preview.stopped = stop != nullptr && stop->IsSet();
  return preview;
}

}  // namespace brenvo

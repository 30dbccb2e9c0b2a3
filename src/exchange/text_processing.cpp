#include "exchange/text_processing.h"

#include <algorithm>

#include "composition/name_bracketing.h"
#include "core/number_text.h"
#include "core/split_text.h"

namespace brenvo {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

TextProcessor::TextProcessor() { tags_.Create("<.+?>"); }

Status TextProcessor::Prepare(const ProcessingOptions& options,
                              std::vector<std::string> element_names) {
  options_ = options;
  // Built once for the action: every text of it is bracketed in one pass over the text.
  matcher_ = options.bracket_names ? std::make_unique<ElementNameMatcher>(element_names) : nullptr;
  markers_.clear();
  if (options.wrap_first_line) {
    first_line_.Create("([^\r\n]+)", /*ignore_case=*/true, /*multiline=*/true, /*global=*/false);
  }
  if (options.insert_at_marker) {
    markers_ = SplitText(options.markers, "|");
    if (markers_.empty()) return Error{std::string(kNoMarkerMessage)};
  }
  return Ok();
}

std::string TextProcessor::RemoveTags(std::string_view text) {
  if (text.find('<') == std::string_view::npos) return std::string(text);
  return tags_.Replace(text, "");
}

std::string TextProcessor::Bracket(std::string_view text) const {
  if (matcher_ == nullptr) return std::string(text);
  return matcher_->Bracket(text);
}

FirstLine TextProcessor::SplitFirstLine(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t lf = text.find('\n', pos);
    const std::size_t line_end = lf == std::string_view::npos ? text.size() : lf;
    std::string_view line = text.substr(pos, line_end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
    std::string cleaned = options_.strip_first_line_tags ? RemoveTags(line) : std::string(line);
    const std::string_view trimmed = TrimBlanks(cleaned);
    if (!trimmed.empty()) return {std::string(trimmed), std::string(text.substr(next))};
    pos = next;
  }
  return {};
}

std::string TextProcessor::Process(std::string_view input, std::string_view name, Random& random) {
  std::string text(input);
  // 1. Tags.
  if (options_.strip_all_tags) {
    text = RemoveTags(text);
  } else if (options_.strip_first_line_tags &&
             (!options_.bracket_names || options_.bracket_scope == BracketScope::kWholeText)) {
    FirstLine split = SplitFirstLine(text);
    text = RemoveTags(split.first) + std::string(kCrLf) + split.rest;
  }
  // 2. The name on top.
  if (options_.name_on_first_line) text = std::string(name) + std::string(kCrLf) + text;
  // 3. Element names.
  if (options_.bracket_names) {
    switch (options_.bracket_scope) {
      case BracketScope::kFirstLine: {
        FirstLine split = SplitFirstLine(text);
        text = Bracket(split.first) + std::string(kCrLf) + split.rest;
        break;
      }
      case BracketScope::kRemainingLines: {
        FirstLine split = SplitFirstLine(text);
        text = split.first + std::string(kCrLf) + Bracket(split.rest);
        break;
      }
      case BracketScope::kWholeText:
        text = Bracket(text);
        break;
    }
  }
  // 4. Prefix and suffix around the first run of characters other than CR and LF. The texts
  // go in as they are, so "$" in them keeps its meaning in a replacement.
  if (options_.wrap_first_line) {
    text = first_line_.Replace(text, options_.prefix + "$1" + options_.suffix);
  }
  // 5. The insert after a marker.
  if (options_.insert_at_marker) text = InsertAtMarker(text, random);
  return text;
}

std::string TextProcessor::InsertAtMarker(std::string_view text, Random& random) const {
  std::vector<std::size_t> positions;
  for (const std::string& marker : markers_) {
    if (marker.empty()) continue;  // an empty marker is found nowhere
    for (std::size_t at = text.find(marker); at != std::string_view::npos;
         at = text.find(marker, at + marker.size())) {
      positions.push_back(at + marker.size());
    }
  }
  if (positions.empty()) return std::string(text);
  std::sort(positions.begin(), positions.end());
  const auto count = static_cast<std::int64_t>(positions.size());
  std::int64_t start = LeadingNumber(options_.start);
  if (start <= 0 || start > count) start = 1;
  // An end beyond the positions is lowered to the last; one below the first is raised to it,
  // so that the drawn position is always one that was found.
  const std::int64_t end = std::clamp<std::int64_t>(LeadingNumber(options_.end), 1, count);
  const std::int64_t index = random.Uniform(start, end);
  const std::size_t at = positions[static_cast<std::size_t>(index - 1)];
  std::string result;
  result.reserve(text.size() + options_.insert_text.size());
  result.append(text.substr(0, at));
  result.append(options_.insert_text);
  result.append(text.substr(at));
  return result;
}

}  // namespace brenvo

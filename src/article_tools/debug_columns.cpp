/*
 * Builds the regex debug result list's caption and group-column titles, and copies every preview
 * row as text by expanding "#n" column references in a template, once per row.
 */
#include "article_tools/debug_columns.h"

#include "core/split_text.h"
#include "regex_assistant/preview.h"

namespace brenvo {

std::string DebugResultCaption(std::size_t matches, int groups) {
  if (matches == 0) return "搜索结果 - 完全没有匹配项目";
  return "搜索结果 - 匹配数量:" + std::to_string(matches) + ",子匹配数量:" + std::to_string(groups);
}

std::string DebugGroupTitle(int group) { return "子匹配文本 (" + std::to_string(group) + ")"; }

std::string CopyDebugColumns(const ExtractionPreview& preview, std::string_view column_template) {
  // Column 1 is the row number, column 2 the whole match, and columns 3 onward the capture groups,
  // so with two groups the valid numbers run from 1 to 4.
  const std::size_t columns = 2 + static_cast<std::size_t>(preview.GroupCount());
  std::string out;
  for (std::size_t row = 0; row < preview.RowCount(); ++row) {
    if (row > 0) out += kCrLf;
    const std::string number = std::to_string(row + 1);
    auto column_text = [&](std::size_t column) -> std::string_view {
      if (column == 1) return number;
      if (column == 2) return preview.MatchText(row);
      return preview.GroupText(row, static_cast<int>(column - 2));
    };
    for (std::size_t pos = 0; pos < column_template.size();) {
      const char c = column_template[pos];
      if (c == '#') {
        std::size_t end = pos + 1;
        // Up to six digits are read, and the longest prefix that still names a column wins: with
        // three columns, "#23" gives column 2 followed by a literal "3". A "#" with no such prefix
        // is copied as is.
        std::size_t best_end = 0, best = 0, value = 0;
        while (end < column_template.size() && column_template[end] >= '0' &&
               column_template[end] <= '9' && end - pos <= 6) {
          value = value * 10 + static_cast<std::size_t>(column_template[end] - '0');
          ++end;
          if (value >= 1 && value <= columns) {
            best = value;
            best_end = end;
          }
        }
        if (best_end != 0) {
          out.append(column_text(best));
          pos = best_end;
          continue;
        }
      }
      out += c;
      ++pos;
    }
  }
  return out;
}

}  // namespace brenvo

#ifndef BRENVO_ARTICLE_TOOLS_DEBUG_COLUMNS_H_
#define BRENVO_ARTICLE_TOOLS_DEBUG_COLUMNS_H_

// The regex debug executor's result list: its caption and its copy by a column template,
// where "#1" is the row number, "#2" the match and "#3" on the capture groups.

#include <cstddef>
#include <string>
#include <string_view>

namespace brenvo {

class ExtractionPreview;

inline constexpr std::string_view kDebugCopyPrompt = "请输入要引用的列，#1 第一列，#2 第二列：";
inline constexpr std::string_view kDebugCopyDefault = "#2#3";

// "搜索结果 - 匹配数量:n,子匹配数量:m", or "搜索结果 - 完全没有匹配项目" when nothing matched.
std::string DebugResultCaption(std::size_t matches, int groups);
// "子匹配文本 (j)".
std::string DebugGroupTitle(int group);

// Each row formatted by `column_template`, lines joined by CR LF. A "#" with a column number
// takes the longest number that names a column; the inserted texts are not read again.
std::string CopyDebugColumns(const ExtractionPreview& preview, std::string_view column_template);

}  // namespace brenvo

#endif  // BRENVO_ARTICLE_TOOLS_DEBUG_COLUMNS_H_

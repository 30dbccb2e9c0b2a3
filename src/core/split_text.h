#ifndef BRENVO_CORE_SPLIT_TEXT_H_
#define BRENVO_CORE_SPLIT_TEXT_H_

#include <string>
#include <string_view>
#include <vector>

namespace brenvo {

inline constexpr std::string_view kCrLf = "\r\n";

// The one text split of the suite (element contents, settings, line lists, tag lists).
// An empty text gives no items; an empty separator gives the whole text; a trailing
// separator adds no empty last item ("a,b," -> a, b) while inner and leading empties stay
// (",a" -> "", a; "a,,b" -> a, "", b).
std::vector<std::string> SplitText(std::string_view text, std::string_view separator);

// The same split, returning views into `text` (no copies).
std::vector<std::string_view> SplitTextViews(std::string_view text, std::string_view separator);

// Joins items with `separator` between them.
std::string JoinText(const std::vector<std::string>& items, std::string_view separator);

// Replaces every occurrence of `from` (not empty) with `to`, scanning left to right.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

}  // namespace brenvo

#endif  // BRENVO_CORE_SPLIT_TEXT_H_

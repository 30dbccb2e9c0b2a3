#ifndef BRENVO_REGEX_SPLIT_BY_ANY_OF_H_
#define BRENVO_REGEX_SPLIT_BY_ANY_OF_H_

#include <string>
#include <string_view>
#include <vector>

namespace brenvo {

// The separator set used when none is given: "。，！?!,;；：:/" and CR LF.
inline constexpr std::string_view kDefaultSeparatorSet = "。，！?!,;；：:/\r\n";

// Splits at any one of the separator characters. CR LF in `separators` stands for the pair;
// the other characters form a character class (a "-" between two of them forms a range).
// Every match becomes the marker "ㄓ" and the result is split with SplitText on it, so a
// "ㄓ" already in the text splits too.
std::vector<std::string> SplitByAnyOf(std::string_view text, std::string_view separators);

}  // namespace brenvo

#endif  // BRENVO_REGEX_SPLIT_BY_ANY_OF_H_

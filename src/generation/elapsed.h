#ifndef BRENVO_GENERATION_ELAPSED_H_
#define BRENVO_GENERATION_ELAPSED_H_

#include <cstdint>
#include <string>

namespace brenvo {

// A duration as the status bar shows it: the largest unit that keeps the number at least 1
// ("毫秒", "秒", "分", "时", "天", "月" of 30 days, "年" of 12 months), the number rounded to
// two decimals without trailing zeros: "999 毫秒", "2.5 秒", "1.5 分".
std::string FormatElapsed(std::int64_t milliseconds);

}  // namespace brenvo

#endif  // BRENVO_GENERATION_ELAPSED_H_

#ifndef BRENVO_TEXT_TOOLS_GENERATORS_H_
#define BRENVO_TEXT_TOOLS_GENERATORS_H_

// The generators: number and letter sequences, each value optionally wrapped in a pattern,
// and random dates and times written through user templates.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/random.h"
#include "core/result.h"

namespace brenvo {

struct SequenceOptions {
  std::int64_t start = 1;
  std::int64_t step = 1;
  std::int64_t end = 20;
  bool letters = false;          // "英文字母", else "阿拉伯数字"
  std::int64_t zero_digits = 2;  // "零位数"
  bool chinese = false;  // "转为大写": Chinese numerals (numbers only; letters are upper case)
  bool traditional = false;        // "到繁体": the capital (financial) numerals
  bool amount = false;             // "到金额"
  bool align = false;              // "校准队形"
  std::string pattern = "<序列>";  // every "<序列>" becomes the item
  std::string separator = ",";     // the two characters \n stand for CR LF
};

// A sequence longer than this is refused: no one lists more values, and the text of a
// larger one could exhaust memory.
inline constexpr std::int64_t kMaxSequenceItems = 10'000'000;

// One item of the sequence.
std::string SequenceItem(std::int64_t value, const SequenceOptions& options);
// A spreadsheet column name: 1 A .. 26 Z, 27 AA; 0 and below give "".
std::string ColumnLetters(std::int64_t value);

// The whole sequence. A step of 0 gives the start item alone (the sequence would never reach
// its end); a sequence of more than kMaxSequenceItems items is refused with a message.
Result<std::string> GenerateSequence(const SequenceOptions& options);

// The ranges of the random time generator, each [low, high] and both ends included.
struct TimeRanges {
  std::array<std::int64_t, 2> year{2005, 2012};
  std::array<std::int64_t, 2> month{1, 12};
  std::array<std::int64_t, 2> day{1, 28};
  std::array<std::int64_t, 2> hour{0, 23};
  std::array<std::int64_t, 2> minute{0, 59};
  std::array<std::int64_t, 2> second{0, 59};
};

// Fills one template (each value within its field: months 1-12, days 1-31, hours 0-23,
// minutes and seconds 0-59, whatever the ranges say): "<年>" .. "<秒>" become the decimal value (a
// leading 0 below 10),
// "<中年>" the year's digits as Chinese digits, "<中月>" .. "<中秒>" Chinese numerals; the
// plain group and the Chinese group each draw their own values.
std::string FillTimeTemplate(std::string_view template_text, const TimeRanges& ranges,
                             Random& random);

// `count` outputs, each from a template line drawn without repeats, each followed by CR LF.
// A count above kMaxSequenceItems is cut to it.
std::string GenerateRandomTimes(std::string_view templates, const TimeRanges& ranges,
                                std::int64_t count, Random& random);

}  // namespace brenvo

#endif  // BRENVO_TEXT_TOOLS_GENERATORS_H_

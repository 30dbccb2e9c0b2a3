#include "text_tools/generators.h"

#include <algorithm>
#include <vector>

#include "composition/generated_values.h"
#include "core/shuffle_bag.h"
#include "core/split_text.h"

namespace brenvo {
namespace {

constexpr std::string_view kChineseDigits[] = {"零", "一", "二", "三", "四",
                                               "五", "六", "七", "八", "九"};

std::string TwoDigits(std::int64_t value) {
  std::string text = std::to_string(value);
  if (value >= 0 && value < 10) text.insert(0, "0");
  return text;
}

std::string ChineseDigitsOf(std::int64_t value) {
  std::string out;
  for (char c : std::to_string(value)) {
    if (c >= '0' && c <= '9') out += kChineseDigits[c - '0'];
  }
  return out;
}

struct TimeValues {
  std::int64_t year, month, day, hour, minute, second;
};

// Each field stays within what a clock and a calendar show, whatever range was typed: an
// hour range of 0-59 gives hours up to 23, never "53:59:00".
TimeValues Draw(const TimeRanges& ranges, Random& random) {
  auto in = [&random](const std::array<std::int64_t, 2>& range, std::int64_t least,
                      std::int64_t most) {
    return random.Uniform(std::clamp(range[0], least, most), std::clamp(range[1], least, most));
  };
  constexpr std::int64_t kNoYearLimit = 999999999;
  return {in(ranges.year, 0, kNoYearLimit), in(ranges.month, 1, 12),  in(ranges.day, 1, 31),
          in(ranges.hour, 0, 23),           in(ranges.minute, 0, 59), in(ranges.second, 0, 59)};
}

std::string ReplaceIfPresent(std::string text, std::string_view key, const std::string& value) {
  if (text.find(key) == std::string::npos) return text;
  return ReplaceAll(text, key, value);
}

}  // namespace

std::string ColumnLetters(std::int64_t value) {
  std::string letters;
  while (value > 0) {
    --value;
    letters.insert(letters.begin(), static_cast<char>('A' + value % 26));
    value /= 26;
  }
  return letters;
}

std::string SequenceItem(std::int64_t value, const SequenceOptions& options) {
  // Letters are upper case whether "转为大写" is checked or not: a box that says "upper case"
  // never turns them to lower case.
  if (options.letters) return ColumnLetters(value);
  if (options.chinese) {
    return options.amount ? ChineseAmount(value, options.traditional)
                          : ChineseNumerals(value, options.traditional);
  }
  const std::int64_t zeros = std::clamp<std::int64_t>(options.zero_digits, 0, 64);
  std::string digits = value < 0 ? std::to_string(value).substr(1) : std::to_string(value);
  digits.insert(0, static_cast<std::size_t>(zeros), '0');
  if (options.align) {
    const std::size_t keep = static_cast<std::size_t>(zeros) + 1;
    if (digits.size() > keep) digits.erase(0, digits.size() - keep);
  }
  return value < 0 ? "-" + digits : digits;
}

Result<std::string> GenerateSequence(const SequenceOptions& options) {
  const std::string separator = ReplaceAll(options.separator, "\\n", "\r\n");
  const std::string pattern = options.pattern;
  auto line = [&](std::int64_t value) {
    return ReplaceAll(pattern, "<序列>", SequenceItem(value, options));
  };
  if (options.step == 0) return line(options.start);
  const bool up = options.step > 0;
  if (up ? options.start > options.end : options.start < options.end) return std::string();
  // The number of items, computed without overflow.
  const unsigned long long span = up ? static_cast<unsigned long long>(options.end) -
                                           static_cast<unsigned long long>(options.start)
                                     : static_cast<unsigned long long>(options.start) -
                                           static_cast<unsigned long long>(options.end);
  const unsigned long long stride = up ? static_cast<unsigned long long>(options.step)
                                       : 0ULL - static_cast<unsigned long long>(options.step);
  if (span / stride >= static_cast<unsigned long long>(kMaxSequenceItems)) {
    return Error{"序列项数超过上限 " + std::to_string(kMaxSequenceItems) +
                 " 项，请缩小范围或加大间隔值！"};
  }
  const unsigned long long items = span / stride + 1;
  std::string out;
  std::int64_t value = options.start;
  for (unsigned long long i = 0; i < items; ++i) {
    if (i > 0) out += separator;
    out += line(value);
    if (i + 1 == items) break;
    value += options.step;  // cannot overflow: the next value is within start..end
  }
  return out;
}

std::string FillTimeTemplate(std::string_view template_text, const TimeRanges& ranges,
                             Random& random) {
  std::string out(template_text);
  const TimeValues plain = Draw(ranges, random);
  out = ReplaceIfPresent(out, "<年>", TwoDigits(plain.year));
  out = ReplaceIfPresent(out, "<月>", TwoDigits(plain.month));
  out = ReplaceIfPresent(out, "<日>", TwoDigits(plain.day));
  out = ReplaceIfPresent(out, "<时>", TwoDigits(plain.hour));
  out = ReplaceIfPresent(out, "<分>", TwoDigits(plain.minute));
  out = ReplaceIfPresent(out, "<秒>", TwoDigits(plain.second));
  const TimeValues chinese = Draw(ranges, random);
  out = ReplaceIfPresent(out, "<中年>", ChineseDigitsOf(chinese.year));
  out = ReplaceIfPresent(out, "<中月>", ChineseNumerals(chinese.month, false));
  out = ReplaceIfPresent(out, "<中日>", ChineseNumerals(chinese.day, false));
  out = ReplaceIfPresent(out, "<中时>", ChineseNumerals(chinese.hour, false));
  out = ReplaceIfPresent(out, "<中分>", ChineseNumerals(chinese.minute, false));
  out = ReplaceIfPresent(out, "<中秒>", ChineseNumerals(chinese.second, false));
  return out;
}

std::string GenerateRandomTimes(std::string_view templates, const TimeRanges& ranges,
                                std::int64_t count, Random& random) {
  const std::vector<std::string_view> lines = SplitTextViews(templates, kCrLf);
  std::string out;
  if (lines.empty()) return out;
  ShuffleBag bag;
  count = std::min(count, kMaxSequenceItems);
  for (std::int64_t i = 0; i < count; ++i) {
    const auto line = bag.Draw(0, static_cast<std::int64_t>(lines.size()) - 1, random);
    out += FillTimeTemplate(lines[static_cast<std::size_t>(line)], ranges, random);
    out += kCrLf;
  }
  return out;
}

}  // namespace brenvo

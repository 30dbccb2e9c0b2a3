#include "composition/generated_values.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <limits>
#include <utility>
#include <variant>

#include "composition/hanzi_tables.h"
#include "core/split_text.h"
#include "core/utf8.h"
#include "encoding/script_conversion.h"

namespace brenvo {
namespace {

constexpr std::int64_t kDefaultLength = 8;
constexpr std::string_view kOverflow = "溢出";

constexpr std::array<std::string_view, 10> kSimpleDigits = {"零", "一", "二", "三", "四",
                                                            "五", "六", "七", "八", "九"};
constexpr std::array<std::string_view, 10> kCapitalDigits = {"零", "壹", "贰", "叁", "肆",
                                                             "伍", "陆", "柒", "捌", "玖"};
// The unit written after a digit at positions 1..12 above the ones.
constexpr std::array<std::string_view, 12> kSimpleUnits = {"十", "百", "千", "万", "十", "百",
                                                           "千", "亿", "十", "百", "千", "万"};
constexpr std::array<std::string_view, 12> kCapitalUnits = {"拾", "佰", "仟", "万", "拾", "佰",
                                                            "仟", "亿", "拾", "佰", "仟", "万"};
constexpr std::string_view kWan = "万";
constexpr std::string_view kYi = "亿";

enum class CharClass { kDigit, kLower, kUpper };

CharClass ChooseClass(bool no_digits, bool no_lower, bool no_upper, Random& random) {
  // The order of the rules matters: with all three excluded the first one answers.
  if (no_digits && no_lower) return CharClass::kUpper;
  if (no_digits && no_upper) return CharClass::kLower;
  if (no_lower && no_upper) return CharClass::kDigit;
  if (no_digits) return random.Below(2) == 0 ? CharClass::kLower : CharClass::kUpper;
  if (no_lower) return random.Below(2) == 0 ? CharClass::kUpper : CharClass::kDigit;
  if (no_upper) return random.Below(2) == 0 ? CharClass::kLower : CharClass::kDigit;
  switch (random.Below(3)) {
    case 0:
      return CharClass::kDigit;
    case 1:
      return CharClass::kLower;
    default:
      return CharClass::kUpper;
  }
}

// "05" for 5, "2012" for 2012.
std::string TwoDigits(std::int64_t value) {
  std::string text = std::to_string(value);
  if (value >= 0 && value < 10) text.insert(text.begin(), '0');
  return text;
}

struct TimeFields {
  std::int64_t year;
  std::int64_t month;
  std::int64_t day;
  std::int64_t hour;
  std::int64_t minute;
  std::int64_t second;
};

TimeFields RandomFields(std::int64_t first_year, std::int64_t last_year, Random& random) {
  TimeFields f{};
  f.year = random.IntBetween(first_year, last_year);
  f.month = random.IntBetween(1, 12);
  f.day = random.IntBetween(1, 28);  // every month has a 28th
  f.hour = random.IntBetween(0, 23);
  f.minute = random.IntBetween(0, 59);
  f.second = random.IntBetween(0, 59);
  return f;
}

void ReplaceIn(std::string& text, std::string_view placeholder, const auto& make_value) {
  if (text.find(placeholder) == std::string::npos) return;
  text = ReplaceAll(text, placeholder, make_value());
}

void WriteDecimalGroup(std::string& text, const TimeFields& f) {
  ReplaceIn(text, "<年>", [&] { return TwoDigits(f.year); });
  ReplaceIn(text, "<月>", [&] { return TwoDigits(f.month); });
  ReplaceIn(text, "<日>", [&] { return TwoDigits(f.day); });
  ReplaceIn(text, "<时>", [&] { return TwoDigits(f.hour); });
  ReplaceIn(text, "<分>", [&] { return TwoDigits(f.minute); });
  ReplaceIn(text, "<秒>", [&] { return TwoDigits(f.second); });
}

void WriteChineseGroup(std::string& text, const TimeFields& f) {
  ReplaceIn(text, "<中年>", [&] {
    std::string year;
    for (char digit : TwoDigits(f.year))
      year += kSimpleDigits[static_cast<std::size_t>(digit - '0')];
    return year;
  });
  ReplaceIn(text, "<中月>", [&] { return ChineseNumerals(f.month, false); });
  ReplaceIn(text, "<中日>", [&] { return ChineseNumerals(f.day, false); });
  ReplaceIn(text, "<中时>", [&] { return ChineseNumerals(f.hour, false); });
  ReplaceIn(text, "<中分>", [&] { return ChineseNumerals(f.minute, false); });
  ReplaceIn(text, "<中秒>", [&] { return ChineseNumerals(f.second, false); });
}

}  // namespace

std::string RandomHanziText(std::int64_t length, int table, bool traditional, Random& random) {
  if (length <= 0) length = kDefaultLength;
  length = std::min(length, kMaxRandomTextLength);
  const std::u32string_view chars = HanziTable(table);
  if (chars.empty()) return {};  // a table the build did not get
  std::string text;
  text.reserve(static_cast<std::size_t>(length) * 3);
  for (std::int64_t i = 0; i < length; ++i) AppendUtf8(text, chars[random.Below(chars.size())]);
  return traditional ? ToTraditional(text) : text;
}

std::string RandomAlnumText(std::int64_t length, bool full_width, bool no_digits, bool no_lower,
                            bool no_upper, Random& random) {
  if (length <= 0) length = kDefaultLength;
  length = std::min(length, kMaxRandomTextLength);
  std::string text;
  text.reserve(static_cast<std::size_t>(length) * (full_width ? 3 : 1));
  for (std::int64_t i = 0; i < length; ++i) {
    char32_t c = 0;
    switch (ChooseClass(no_digits, no_lower, no_upper, random)) {
      case CharClass::kDigit:
        c = U'0' + static_cast<char32_t>(random.Below(10));
        break;
      case CharClass::kLower:
        c = U'a' + static_cast<char32_t>(random.Below(26));
        break;
      case CharClass::kUpper:
        c = U'A' + static_cast<char32_t>(random.Below(26));
        break;
    }
    // The full-width forms U+FF01..U+FF5E mirror ASCII 0x21..0x7E.
    AppendUtf8(text, full_width ? c - U'!' + U'\uFF01' : c);
  }
  return text;
}

std::string RandomNumberText(std::int64_t min, std::int64_t max, bool chinese, bool capital,
                             bool amount, Random& random) {
  if (max <= min) max = min == std::numeric_limits<std::int64_t>::max() ? min : min + 1;
  const std::int64_t value = random.IntBetween(min, max);
  if (!chinese) return std::to_string(value);
  return amount ? ChineseAmount(value, capital) : ChineseNumerals(value, capital);
}

std::string ChineseNumerals(std::int64_t value, bool capital) {
  const auto& digits = capital ? kCapitalDigits : kSimpleDigits;
  const auto& units = capital ? kCapitalUnits : kSimpleUnits;
  if (value <= 0) return std::string(digits[0]);
  if (value > kLargestChineseNumeral) return std::string(kOverflow);

  std::array<int, 13> d{};
  int top = 0;
  for (std::int64_t rest = value; rest > 0; rest /= 10)
    d[static_cast<std::size_t>(top++)] = static_cast<int>(rest % 10);
  auto lowest_non_zero = [&](int from, int to) {
    for (int pos = from; pos <= to; ++pos) {
      if (d[static_cast<std::size_t>(pos)] != 0) return pos;
    }
    return -1;
  };
  const int wan_at = lowest_non_zero(4, 7);
  const int yi_at = lowest_non_zero(8, 11);

  std::string text;
  bool zero_pending = false;
  for (int pos = top - 1; pos >= 0; --pos) {
    const int digit = d[static_cast<std::size_t>(pos)];
    if (digit == 0) {
      zero_pending = !text.empty();
      continue;
    }
    if (zero_pending) text += digits[0];
    zero_pending = false;
    text += digits[static_cast<std::size_t>(digit)];
    if (pos > 0) text += units[static_cast<std::size_t>(pos - 1)];
    if (pos == wan_at && pos != 4) text += kWan;
    if (pos == yi_at && pos != 8) text += kYi;
    // A digit at the top position counts in 万亿: with nothing in positions 8..11 it must
    // still be followed by 亿, or 10^12 would read as 一万.
    if (pos == 12 && yi_at < 0) text += kYi;
  }
  return text;
}

std::string ChineseAmount(std::int64_t value, bool capital) {
  if (value <= 0) return std::string(capital ? kCapitalDigits[0] : kSimpleDigits[0]);
  if (value > kLargestChineseNumeral) return std::string(kOverflow);
  return ChineseNumerals(value, capital) + "元整";
}

LocalDateTime CurrentLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  LocalDateTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  return t;
}

std::string FormatTime(std::string_view expression, TimeSource source, std::int64_t first_year,
                       std::int64_t last_year, Random& random, const LocalClock& clock) {
  std::string text(expression);
  if (source == TimeSource::kCurrent) {
    const LocalDateTime now = clock();
    const TimeFields f{now.year, now.month, now.day, now.hour, now.minute, now.second};
    WriteDecimalGroup(text, f);
    WriteChineseGroup(text, f);
  } else {
    WriteDecimalGroup(text, RandomFields(first_year, last_year, random));
    WriteChineseGroup(text, RandomFields(first_year, last_year, random));
  }
  return text;
}

ElementValueGenerator::ElementValueGenerator(LocalClock clock) : clock_(std::move(clock)) {}

std::string ElementValueGenerator::GenerateValue(const LoadedElement& element,
                                                 std::string_view expression,
                                                 Random& random) const {
  return ValueOf(element.effective, expression, random);
}

std::string ElementValueGenerator::ValueOf(const EffectiveElementSettings& settings,
                                           std::string_view expression, Random& random) const {
  if (const auto* h = std::get_if<RandomHanziSettings>(&settings)) {
    return RandomHanziText(random.IntBetween(h->min_chars, h->max_chars), h->table, h->traditional,
                           random);
  }
  if (const auto* a = std::get_if<RandomAlnumSettings>(&settings)) {
    return RandomAlnumText(random.IntBetween(a->min_length, a->max_length), a->full_width,
                           a->no_digits, a->no_lower, a->no_upper, random);
  }
  if (const auto* n = std::get_if<RandomNumberSettings>(&settings)) {
    return RandomNumberText(n->min_value, n->max_value, n->chinese, n->capital, n->amount, random);
  }
  if (const auto* t = std::get_if<DateTimeSettings>(&settings)) {
    return FormatTime(expression, t->source, t->first_year, t->last_year, random, clock_);
  }
  return {};  // content blocks are not generated
}

}  // namespace brenvo

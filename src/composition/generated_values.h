#ifndef BRENVO_COMPOSITION_GENERATED_VALUES_H_
#define BRENVO_COMPOSITION_GENERATED_VALUES_H_

// Values of the generated element kinds: random Chinese characters, random letters and
// digits, random numbers (optionally in Chinese numerals or as a money amount) and the
// current or a random time written through an expression. Every random draw goes through
// the Random passed in, the run's one seedable source.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "composition/element.h"
#include "composition/expansion_engine.h"
#include "core/random.h"

namespace brenvo {

// The longest random text, in characters. An article stops growing at
// ExpansionEngine::kMaxArticleBytes, so a longer value could never show; a length above this
// (a settings box holds any number) gives this many characters instead of exhausting memory.
inline constexpr std::int64_t kMaxRandomTextLength = ExpansionEngine::kMaxArticleBytes / 3;

// Random characters drawn, with replacement, from character table `table` (0..6, see
// hanzi_tables.h). A length of 0 or less means 8; one above kMaxRandomTextLength means that. With `traditional`, the result is written
// in traditional characters where a character has a traditional form. A table the build
// did not get (see hanzi_tables.h) gives an empty text.
std::string RandomHanziText(std::int64_t length, int table, bool traditional, Random& random);

// Random digits and Latin letters. For each character a class is chosen among the classes
// not excluded (all three excluded acts as upper case only), then a character of it.
// A length of 0 or less means 8; one above kMaxRandomTextLength means that. With `full_width`, the text is written in the full-width
// forms (U+FF10.., U+FF21.., U+FF41..).
std::string RandomAlnumText(std::int64_t length, bool full_width, bool no_digits, bool no_lower,
                            bool no_upper, Random& random);

// A random integer between `min` and `max`, where a maximum not above the minimum becomes
// minimum + 1 and bounds below 0 are raised to 0. Written in decimal digits, or with
// `chinese` in Chinese numerals (`amount`: as a money amount; `capital`: financial forms).
std::string RandomNumberText(std::int64_t min, std::int64_t max, bool chinese, bool capital,
                             bool amount, Random& random);

// Above this, numerals and amounts read "溢出".
inline constexpr std::int64_t kLargestChineseNumeral = 9999999999999;

// Chinese numerals of a whole number: 0 -> 零, 10 -> 一十, 105 -> 一百零五,
// 100000001 -> 一亿零一; with `capital` the financial forms (105 -> 壹佰零伍). Tens always
// carry their digit. A value below 0 reads as 0; above kLargestChineseNumeral, "溢出".
std::string ChineseNumerals(std::int64_t value, bool capital);

// A whole amount of money: the numerals followed by 元整 (123 -> 一百二十三元整); 0 is the
// zero digit alone; above kLargestChineseNumeral, "溢出".
std::string ChineseAmount(std::int64_t value, bool capital);

// A local calendar date and time, as a clock reads it.
struct LocalDateTime {
  std::int64_t year = 2000;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

using LocalClock = std::function<LocalDateTime()>;

// The system's local date and time now.
LocalDateTime CurrentLocalTime();

// Writes a time through `expression`: "<年>" "<月>" "<日>" "<时>" "<分>" "<秒>" become the
// two-digit (or longer) decimal value, "<中年>" the year's digits as Chinese digits
// (二零一二) and "<中月>" .. "<中秒>" Chinese numerals (五, 一十二, 零); everything else is
// copied. With the current time the clock is read once; with a random time each of the two
// placeholder groups gets its own draw (year between the two years, month 1..12, day
// 1..28, hour 0..23, minute and second 0..59).
std::string FormatTime(std::string_view expression, TimeSource source, std::int64_t first_year,
                       std::int64_t last_year, Random& random,
                       const LocalClock& clock = CurrentLocalTime);

// The generator the expansion engine calls for the generated kinds: a length or value drawn
// between the element's effective bounds, then the value as above.
class ElementValueGenerator : public ValueGenerator {
 public:
  explicit ElementValueGenerator(LocalClock clock = CurrentLocalTime);

  std::string GenerateValue(const LoadedElement& element, std::string_view expression,
                            Random& random) const override;

  // The same from effective settings alone (for previews of settings not yet saved).
  std::string ValueOf(const EffectiveElementSettings& settings, std::string_view expression,
                      Random& random) const;

 private:
  LocalClock clock_;
};

}  // namespace brenvo

#endif  // BRENVO_COMPOSITION_GENERATED_VALUES_H_

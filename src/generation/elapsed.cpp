/*
 * Turns a millisecond count into a number and a unit. The value is divided through a table of unit
 * steps until it falls below the point where the next unit starts, then printed with at most two
 * decimals.
 */
#include "generation/elapsed.h"

#include <cmath>
#include <cstdio>
#include <string_view>

namespace brenvo {
namespace {

// Two decimals at most, no trailing zeros, no trailing point.
std::string TwoDecimals(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", std::round(value * 100.0) / 100.0);
  std::string text = buffer;
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

}  // namespace

std::string FormatElapsed(std::int64_t milliseconds) {
  double value = static_cast<double>(milliseconds);
  if (value < 1000) return TwoDecimals(value) + " 毫秒";
  struct Step {
    double divisor;
    double limit;  // the next unit starts here
    std::string_view unit;
  };
  // For example, 90000 ms is divided by 1000 to give 90, which is not below 60. It is then divided
  // by 60 to give 1.5, which is below 60, so the result is "1.5 分".
  static constexpr Step kSteps[] = {
      {1000, 60, " 秒"}, {60, 60, " 分"}, {60, 24, " 时"}, {24, 30, " 天"}, {30, 12, " 月"}};
  for (const Step& step : kSteps) {
    value /= step.divisor;
    if (value < step.limit) return TwoDecimals(value) + std::string(step.unit);
  }
  return TwoDecimals(value / 12) + " 年";
}

}  // namespace brenvo

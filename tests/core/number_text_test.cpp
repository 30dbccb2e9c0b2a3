#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace brenvo {
namespace {

TEST(LeadingNumberTest, ReadsTheLeadingNumberAndSaturates) {
  struct Case {
    const char* text;
    std::int64_t value;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"12", 12},
      {"12abc", 12},
      {"+12", 12},
      {"-5", -5},
      {" \t7", 7},
      {"7 8", 7},
      {"1.9", 1},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", INT64_MAX},
      {"99999999999999999999999", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"-99999999999999999999999", INT64_MIN},
      {"00000000000000000000000042", 42},
  };
  for (const Case& c : cases) EXPECT_EQ(LeadingNumber(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace brenvo

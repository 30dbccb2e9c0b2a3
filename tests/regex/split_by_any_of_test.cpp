#include "regex/split_by_any_of.h"

#include <gtest/gtest.h>

namespace brenvo {
namespace {

TEST(SplitByAnyOf, SplitsAtAnyOneSeparator) {
  struct Case {
    std::string_view text;
    std::string_view separators;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"甲，乙。丙", "", {"甲", "乙", "丙"}},     // the default set
      {"a\r\nb!c：d", "", {"a", "b", "c", "d"}},  // it includes CR LF
      {"a\nb\rc", "", {"a\nb\rc"}},               // a lone LF or CR is no separator
      {"一\r\n二\r\n", "\r\n", {"一", "二"}},     // CR LF alone
      {"一\n二\r\n三", "\r\n", {"一\n二", "三"}},
      {"a,b\r\nc", ",\r\n", {"a", "b", "c"}},
      {"a1b5c-d", "0-9", {"a", "b", "c-d"}},  // a hyphen between two forms a range
      {"a-b", "-", {"a", "b"}},
      {"aㄓb,c", ",", {"a", "b", "c"}},          // the marker splits too
      {"a.b|c*d", ".|*", {"a", "b", "c", "d"}},  // specials taken literally
      {"a]b^c\\d", "]^\\", {"a", "b", "c", "d"}},
      {"a,,b,", ",", {"a", "", "b"}},  // SplitText's rule
      {"", ",", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitByAnyOf(c.text, c.separators), c.items) << c.text;
  }
}

}  // namespace
}  // namespace brenvo

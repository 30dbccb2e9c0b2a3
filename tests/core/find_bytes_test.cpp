#include "core/find_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/random.h"

namespace brenvo {
namespace {

// Every needle position matters: the block search tests sixteen places at once, so matches
// at a block's edge, a needle that ends past the last full block and one that starts in it
// must all agree with the plain search.
TEST(FindBytes, AgreesWithThePlainSearchesOnEveryHayNeedleAndStart) {
  Random random(11);
  // A small alphabet gives many places where the first and last bytes match but the middle
  // does not.
  const std::string_view alphabet = "ab\xe7\x99";
  for (int round = 0; round < 3000; ++round) {
    std::string hay(static_cast<std::size_t>(random.Below(80)), ' ');
    for (char& c : hay) c = alphabet[static_cast<std::size_t>(random.Below(alphabet.size()))];
    std::string needle(static_cast<std::size_t>(random.Below(9)), ' ');
    for (char& c : needle) c = alphabet[static_cast<std::size_t>(random.Below(alphabet.size()))];
    for (std::size_t from = 0; from <= hay.size() + 1; ++from) {
      ASSERT_EQ(FindBytes(hay, needle, from), std::string_view(hay).find(needle, from))
          << "hay '" << hay << "' needle '" << needle << "' from " << from;
      ASSERT_EQ(RFindBytes(hay, needle, from), std::string_view(hay).rfind(needle, from))
          << "hay '" << hay << "' needle '" << needle << "' before " << from;
    }
  }
}

TEST(FindBytes, FindsChineseWordsInUtf8Text) {
  const std::string text = "我们的网站。中国网站很多网\xe7\xab";  // ends in half a character
  EXPECT_EQ(FindBytes(text, "网站"), text.find("网站"));
  EXPECT_EQ(FindBytes(text, "网站", 10), text.find("网站", 10));
  EXPECT_EQ(FindBytes(text, "网站", text.find("很")), std::string_view::npos);
  EXPECT_EQ(FindBytes(text, ""), 0u);
  EXPECT_EQ(FindBytes(text, "", text.size()), text.size());
  EXPECT_EQ(FindBytes(text, "", text.size() + 1), std::string_view::npos);
  EXPECT_EQ(RFindBytes(text, "网站"), text.rfind("网站"));
  EXPECT_EQ(RFindBytes(text, "网站", text.rfind("网站") - 1), text.find("网站"));
}

}  // namespace
}  // namespace brenvo

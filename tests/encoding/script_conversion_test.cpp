/*
 * Tests the script conversion layer. ToTraditional and ToSimplified map single characters.
 * ConvertScript dispatches the six script modes and returns either UTF-8 text or Big5Bytes.
 * GbkToBig5 and Big5ToGbk move traditional text to and from Big5 bytes. Big5 input for modes 5 and
 * 6 is first passed through FromAnsiBytes, the way a Big5 file read as ANSI text would reach them.
 */
#include "encoding/script_conversion.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <variant>

#include "encoding/text_encoding.h"

namespace brenvo {

// gtest finds this PrintTo by argument-dependent lookup in namespace brenvo, so a failing
// Big5Bytes comparison prints its bytes in hex instead of as raw characters.
void PrintTo(const Big5Bytes& big5, std::ostream* os) {
  *os << "Big5Bytes{";
  // Each byte is widened to int so the stream prints it as a number rather than as a character.
  for (unsigned char b : big5.bytes) *os << ' ' << std::hex << static_cast<int>(b);
  *os << " }";
}

namespace {

using namespace std::string_literals;

TEST(ScriptCharacters, KnownPairsConvertBothWays) {
  struct Case {
    const char* simplified;
    const char* traditional;
  };
  // Each pair maps one way and back, so one table checks both directions.
  const Case cases[] = {
      {"发", "發"}, {"后", "後"}, {"国", "國"}, {"门", "門"}, {"们", "們"}, {"汉", "漢"},
      {"简", "簡"}, {"体", "體"}, {"干", "幹"}, {"台", "臺"}, {"里", "裏"}, {"于", "於"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToTraditional(c.simplified), c.traditional) << c.simplified;
    EXPECT_EQ(ToSimplified(c.traditional), c.simplified) << c.traditional;
  }
}

TEST(ScriptCharacters, CharactersWithoutCounterpartStay) {
  // None of these has a counterpart in either script: empty text, ASCII with CRLF, characters
  // shared by both scripts, punctuation, characters outside the BMP, a Latin letter, and invalid
  // UTF-8. The last literal is split so that 'b' is not read as part of the \xFF escape, and its
  // trailing \xE4\xB8 is a cut-off multibyte sequence that must pass through byte for byte.
  const std::string kept[] = {
      "",
      "abc 123\r\n",
      "中文人大",
      "，。！“”",
      "😀\U00020000",
      "é",
      "a\xFF"
      "b\xE4\xB8"s,
  };
  for (const std::string& text : kept) {
    EXPECT_EQ(ToTraditional(text), text) << text;
    EXPECT_EQ(ToSimplified(text), text) << text;
  }
  // A traditional text is already traditional, a simplified one already simplified.
  EXPECT_EQ(ToTraditional("繁體中文"), "繁體中文");
  EXPECT_EQ(ToSimplified("简体中文"), "简体中文");
}

TEST(ScriptCharacters, MixedTextConvertsOnlyTheCharactersThatHaveCounterparts) {
  // Only the characters that have a counterpart change; ASCII, digits, shared characters and
  // full-width punctuation stay as they are.
  EXPECT_EQ(ToTraditional("标题：汉字与English混排，共123个。"),
            "標題：漢字與English混排，共123個。");
  EXPECT_EQ(ToSimplified("標題：漢字與English混排，共123個。"),
            "标题：汉字与English混排，共123个。");
}

TEST(ScriptModes, SixModesGiveTextOrBig5Bytes) {
  const std::string big5_hanyu = "\xBA\x7E\xBB\x79";  // 漢語 in Big5
  // This is the UTF-8 text that reading the Big5 bytes as the system ANSI code page gives, which
  // is the input form modes 5 and 6 expect.
  const std::string big5_read_as_ansi = FromAnsiBytes(big5_hanyu);
  struct Case {
    ScriptMode mode;
    std::string input;
    ScriptResult result;
  };
  // Modes 1, 2, 5 and 6 give a std::string and modes 3 and 4 give Big5Bytes. Comparing
  // ScriptResult variants checks which alternative came back as well as its content. The 汉語 case
  // shows that kTraditionalToBig5 writes '?' for a simplified character instead of converting it
  // first.
  const Case cases[] = {
      {ScriptMode::kSimplifiedToTraditional, "汉语abc", "漢語abc"s},
      {ScriptMode::kTraditionalToSimplified, "漢語abc", "汉语abc"s},
      {ScriptMode::kSimplifiedToBig5, "汉语abc", Big5Bytes{big5_hanyu + "abc"}},
      {ScriptMode::kTraditionalToBig5, "漢語abc", Big5Bytes{big5_hanyu + "abc"}},
      {ScriptMode::kTraditionalToBig5, "汉語", Big5Bytes{"?\xBB\x79"}},  // 汉 is not in Big5
      {ScriptMode::kBig5ToSimplified, big5_read_as_ansi + "abc", "汉语abc"s},
      {ScriptMode::kBig5ToTraditional, big5_read_as_ansi + "abc", "漢語abc"s},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConvertScript(c.mode, c.input), c.result) << static_cast<int>(c.mode);
  }
  // Mode 0 is none of the six, and the input comes back unchanged as text.
  EXPECT_EQ(ConvertScript(static_cast<ScriptMode>(0), "汉語"), ScriptResult("汉語"s));
  // Empty input must still come back in the mode's alternative (Big5Bytes only for modes 3 and 4),
  // and that alternative must be empty.
  for (int mode = 1; mode <= 6; ++mode) {
    const ScriptResult empty = ConvertScript(static_cast<ScriptMode>(mode), "");
    const bool big5 = mode == 3 || mode == 4;
    EXPECT_EQ(std::holds_alternative<Big5Bytes>(empty), big5) << mode;
    // The generic lambda tests emptiness whichever alternative the variant holds.
    EXPECT_TRUE(std::visit(
        [](const auto& r) {
          if constexpr (std::is_same_v<std::decay_t<decltype(r)>, Big5Bytes>) {
            return r.bytes.empty();
          } else {
            return r.empty();
          }
        },
        empty))
        << mode;
  }
}

TEST(ScriptModes, SimplifiedToTraditionalAndBackGivesTheTextBack) {
  const std::string text =
      "简体中文的转换测试：汉字与标点，English 123。这里说的是发展与后来的门。";
  // std::get throws if the mode returned Big5Bytes, which fails the test.
  const auto traditional =
      std::get<std::string>(ConvertScript(ScriptMode::kSimplifiedToTraditional, text));
  // This catches a conversion that changed nothing, which would make the round trip pass
  // trivially.
  EXPECT_NE(traditional, text);
  EXPECT_EQ(std::get<std::string>(ConvertScript(ScriptMode::kTraditionalToSimplified, traditional)),
            text);
}

TEST(Big5, RoundTrips) {
  const std::string traditional = "繁體中文，測試Big5轉換 abc 123。";
  EXPECT_EQ(Big5ToGbk(GbkToBig5(traditional).bytes), traditional);
  EXPECT_EQ(GbkToBig5("").bytes, "");
  EXPECT_EQ(Big5ToGbk(""), "");
  // The valid pair decodes, while both a 0xFF byte and a lead byte with nothing after it become
  // U+FFFD. Splitting the literal keeps 'a' out of the \xFF escape.
  EXPECT_EQ(Big5ToGbk("\xA4\xA4\xFF"
                      "a\xA4"),
            "中\uFFFD"
            "a\uFFFD");
}

TEST(Big5, EveryBig5CharacterSurvivesAReadingAsAnsi) {
  // Modes 5 and 6 get Big5 files read as ANSI text: every Big5 character must come back
  // from that text exactly as its raw bytes would decode.
  std::string bytes;
  // These are the Big5 double-byte ranges: leads 0xA1–0xF9, trails 0x40–0x7E and 0xA1–0xFE. A
  // newline follows each pair so that a pair that fails to decode cannot take the next pair's lead
  // byte.
  for (int lead = 0xA1; lead <= 0xF9; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail > 0x7E && trail < 0xA1) continue;
      bytes.push_back(static_cast<char>(lead));
      bytes.push_back(static_cast<char>(trail));
      bytes.push_back('\n');
    }
  }
  // The whole set goes through FromAnsiBytes and mode 6, and must equal decoding the raw bytes
  // directly.
  const ScriptResult via_ansi = ConvertScript(ScriptMode::kBig5ToTraditional, FromAnsiBytes(bytes));
  EXPECT_EQ(std::get<std::string>(via_ansi), Big5ToGbk(bytes));
}

}  // namespace
}  // namespace brenvo

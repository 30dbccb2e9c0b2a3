/*
 * Checks percent encoding, UrlEncode and UrlDecode, and TextBetween, which cuts the text between
 * two markers. TextBetween takes a 1-based character position that it moves forward on a match
 * (back to the start marker in reverse) and leaves unchanged on failure. Fixed tables pin down
 * empty markers, skip and trim, quoted markers, reverse search and extreme counts.
 * PlainTextBetween reimplements the cut over an array of code points, and a seeded random test
 * compares TextBetween against it, including multi-step walks. A second random test checks that
 * BetweenWalk returns the same sequence as calling TextBetween repeatedly with one position.
 */
#include "web/url_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/random.h"
#include "core/utf8.h"

namespace brenvo {
namespace {

// Both encoders escape every byte except ASCII letters and digits, even -._~. The ANSI form uses
// the system code page, where each Chinese character here is two bytes.
TEST(PercentEncodingTest, EveryByteButLettersAndDigits) {
  struct Case {
    std::string text;
    std::string utf8;
    std::string ansi;
  };
  const std::vector<Case> cases = {
      {"aZ09", "aZ09", "aZ09"},
      {"a b+c", "a%20b%2Bc", "a%20b%2Bc"},
      {"中文", "%E4%B8%AD%E6%96%87", "%D6%D0%CE%C4"},
      {"-._~", "%2D%2E%5F%7E", "%2D%2E%5F%7E"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PercentEncodeUtf8(c.text), c.utf8) << c.text;
    EXPECT_EQ(PercentEncodeAnsi(c.text), c.ansi) << c.text;
  }
}

// as_utf8 chooses UTF-8 or ANSI bytes, and keep leaves "=" and "&" unescaped. Unlike
// PercentEncode, ". _ -" stay as they are, and a zero byte is dropped ("a\0b" becomes "ab").
TEST(UrlEncodeTest, TheUrlToolsRules) {
  struct Case {
    std::string text;
    bool as_utf8;
    bool keep;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a=1&b=中", false, false, "a%3D1%26b%3D%D6%D0"}, {"a=1&b=中", false, true, "a=1&b=%D6%D0"},
      {"a=1&b=中", true, true, "a=1&b=%E4%B8%AD"},      {"x.y_z-w", true, false, "x.y_z-w"},
      {std::string("a\0b", 3), true, false, "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlEncode(c.text, c.as_utf8, c.keep), c.expected);
}

TEST(UrlDecodeTest, PercentBytesInEitherCaseAndTheirCodePage) {
  // Hex digits in either case are read, and "+" is left as "+", not turned into a space.
  EXPECT_EQ(UrlDecode("%D6%d0%CE%C4+x", false), "中文+x");
  EXPECT_EQ(UrlDecode("%E4%B8%AD%e6%96%87", true), "中文");
  // A "%" without two hexadecimal digits stays, as does a cut-off one at the end.
  EXPECT_EQ(UrlDecode("100%zz%4", true), "100%zz%4");
  // UTF-8 text ends at the first zero character.
  EXPECT_EQ(UrlDecode("ab%00cd", true), "ab");
}

// Markers match regardless of Latin case, so <B>…</b> matches. Each success moves the position
// past the end marker, so the next call finds the next pair.
TEST(TextBetweenTest, WalksEveryOccurrenceWithOnePosition) {
  const std::string page = "<p><B>一</b> and <b>二</B></p>";
  std::int64_t position = 1;
  EXPECT_EQ(TextBetween(page, "<b>", "</b>", position), "一");
  EXPECT_EQ(TextBetween(page, "<b>", "</b>", position), "二");
  const std::int64_t after = position;
  EXPECT_EQ(TextBetween(page, "<b>", "</b>", position), "");
  EXPECT_EQ(position, after);  // nothing found: the position stays
}

// Worked example for "skip left and trim right" on [[甲乙丙]]: start "[" at index 0, end "]" at index
// 5. The next position is 5+1+1 = 7. The cut begins at 1+1 = 2 with length 5-1-1-1 = 2, which
// gives 甲乙. "too much trimmed" still moves the position to 9 although it returns nothing.
TEST(TextBetweenTest, MarkersOptionsAndReverse) {
  struct Case {
    std::string name;
    std::string source;
    std::string start;
    std::string end;
    std::int64_t position;
    BetweenOptions options;
    std::string expected;
    std::int64_t position_after;
  };
  const std::vector<Case> cases = {
      {"empty start means the start", "标题：甲|乙", "", "|", 0, {}, "标题：甲", 15},
      {"empty end means the end", "a=甲乙", "=", "", 1, {}, "甲乙", 14},
      {"skip left and trim right",
       "[[甲乙丙]]",
       "[",
       "]",
       1,
       {.skip_left = 1, .trim_right = 1},
       "甲乙",
       7},
      {"too much trimmed gives nothing", "<a>x</a>", "<a>", "</a>", 1, {.trim_right = 5}, "", 9},
      {"quote markers",
       "<div class=\"hd\">你好</div>",
       "<div class=''hd''>",
       "</div>",
       1,
       {.quote_markers = true},
       "你好",
       25},
      {"missing end marker", "<b>x", "<b>", "</b>", 1, {}, "", 1},
      {"reverse from the end finds the last",
       "<b>1</b><b>2</b>",
       "<b>",
       "</b>",
       0,
       {.reverse = true},
       "2",
       9},
      {"reverse from a position", "<b>1</b><b>2</b>", "<b>", "</b>", 8, {.reverse = true}, "1", 1},
      // Counts as large as a settings box can hold.
      {"a trim below any length runs to the end",
       "[甲乙]",
       "[",
       "]",
       1,
       {.trim_right = std::numeric_limits<std::int64_t>::min()},
       "甲乙]",
       5},
      {"a skip beyond any length gives nothing",
       "[甲乙]",
       "[",
       "]",
       1,
       {.skip_left = std::numeric_limits<std::int64_t>::max(), .trim_right = -1},
       "",
       5},
      {"a trim beyond any length gives nothing",
       "[甲乙]",
       "[",
       "]",
       1,
       {.trim_right = std::numeric_limits<std::int64_t>::max()},
       "",
       5},
  };
  for (const Case& c : cases) {
    // Each case starts from its own copy of the position so that the moved value can be checked.
    std::int64_t position = c.position;
    EXPECT_EQ(TextBetween(c.source, c.start, c.end, position, c.options), c.expected) << c.name;
    EXPECT_EQ(position, c.position_after) << c.name;
  }
}

}  // namespace
}  // namespace brenvo

namespace brenvo {
namespace {

// The cut in its plainest form, over an array of characters: what TextBetween must equal.
std::string PlainTextBetween(std::string_view source, std::string_view start, std::string_view end,
                             std::int64_t& position, const BetweenOptions& options) {
  // DecodeUtf8At advances pos past one code point, so indexes in the reference count characters,
  // not bytes.
  auto chars_of = [](std::string_view text) {
    std::u32string out;
    for (std::size_t pos = 0; pos < text.size();) out.push_back(DecodeUtf8At(text, pos));
    return out;
  };
  // Only ASCII A–Z are folded. All other characters must match exactly.
  auto fold = [](char32_t c) { return (c >= U'A' && c <= U'Z') ? c - U'A' + U'a' : c; };
  auto matches = [&](const std::u32string& text, std::size_t at, const std::u32string& marker) {
    // A marker that would run past the end of the text never matches.
    if (at + marker.size() > text.size()) return false;
    for (std::size_t i = 0; i < marker.size(); ++i) {
      if (fold(text[at + i]) != fold(marker[i])) return false;
    }
    return true;
  };
  constexpr auto kNone = std::u32string::npos;
  auto forward = [&](const std::u32string& text, const std::u32string& marker, std::size_t from) {
    for (std::size_t at = from; at + marker.size() <= text.size(); ++at) {
      if (matches(text, at, marker)) return at;
    }
    return kNone;
  };
  // Finds the last match that ends at or before limit. The loop counts down, so the first index
  // tried is limit minus the marker size.
  auto backward = [&](const std::u32string& text, const std::u32string& marker, std::size_t limit) {
    limit = std::min(limit, text.size());
    if (marker.size() > limit) return kNone;
    for (std::size_t at = limit - marker.size() + 1; at-- > 0;) {
      if (matches(text, at, marker)) return at;
    }
    return kNone;
  };
  // Scanning left to right, each "''" pair becomes one '"' before the marker is decoded.
  auto marker_of = [&](std::string_view m) {
    std::string text(m);
    if (options.quote_markers) {
      for (std::size_t at = 0; (at = text.find("''", at)) != std::string::npos; ++at) {
        text.replace(at, 2, "\"");
      }
    }
    return chars_of(text);
  };
  std::u32string text = chars_of(source);
  std::u32string s = marker_of(start);
  std::u32string e = marker_of(end);
  // An empty start marker is replaced by a sentinel placed in front of the text, and an empty end
  // marker by one appended. Positions then include the sentinel: for 标题：甲|乙, the sentinel is 9
  // characters, "|" lands at index 13, and the position becomes 15.
  if (s.empty()) {
    s = chars_of("#Brenvo头#");
    text = s + text;
  }
  if (e.empty()) {
    e = chars_of("#Brenvo尾#");
    text += e;
  }
  std::size_t start_at, end_at;
  if (!options.reverse) {
    // The 1-based position becomes a 0-based start index. A position at or below 1 searches from
    // the first character, and one beyond the text fails without moving.
    const std::size_t from = position > 1 ? static_cast<std::size_t>(position - 1) : 0;
    if (from > text.size()) return {};
    start_at = forward(text, s, from);
    if (start_at == kNone) return {};
    end_at = forward(text, e, start_at + s.size());
    if (end_at == kNone) return {};
    // The new position is the 1-based index of the character just after the end marker.
    position = static_cast<std::int64_t>(end_at + e.size()) + 1;
  } else {
    // In reverse, a position of 0 or below means the whole text. Otherwise the end marker must end
    // within the first position characters. For example, from 8 in <b>1</b><b>2</b>, the only fit
    // is the first </b>.
    const std::size_t limit =
        position <= 0 ? text.size() : std::min(text.size(), static_cast<std::size_t>(position));
    end_at = backward(text, e, limit);
    if (end_at == kNone) return {};
    start_at = backward(text, s, end_at + 1);
    if (start_at == kNone) return {};
    // In reverse, the position becomes the 1-based index of the start marker, so the next reverse
    // call searches only up to there.
    position = static_cast<std::int64_t>(start_at) + 1;
  }
  // A negative skip counts as 0, but a negative trim_right makes the length longer, so the cut
  // runs into the end marker.
  const std::int64_t skip = std::max<std::int64_t>(options.skip_left, 0);
  const std::int64_t begin = static_cast<std::int64_t>(start_at + s.size()) + skip;
  const std::int64_t length = static_cast<std::int64_t>(end_at) -
                              static_cast<std::int64_t>(start_at + s.size()) - skip -
                              options.trim_right;
  // Nothing is returned when the length is zero or less or begin is past the text. substr clamps a
  // length that overruns the text.
  if (length <= 0 || begin >= static_cast<std::int64_t>(text.size())) return {};
  std::string out;
  for (char32_t c : text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(length))) {
    AppendUtf8(out, c);
  }
  return out;
}

// Random texts over a few letters (both cases), Chinese characters and quotes, random markers,
// positions and options: the cut on bytes equals the cut on characters, walks included.
TEST(TextBetweenTest, EqualsThePlainCutOnRandomInput) {
  // The pieces include upper- and lower-case letters, two-byte CRLF, multi-byte characters and
  // both quote kinds, so case folding, quote markers and byte-versus-character positions all come
  // into play.
  const std::string_view pieces[] = {"a", "A", "b", "<", ">", "中", "文", "'", "\"", "\r\n"};
  // The fixed seed makes any failing round reproducible from the round number.
  Random random(42);
  auto some = [&](std::int64_t most) {
    std::string text;
    const auto count = random.IntBetween(0, most);
    for (std::int64_t i = 0; i < count; ++i) text += pieces[random.Below(std::size(pieces))];
    return text;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string source = some(24);
    const std::string start = some(2);
    const std::string end = some(2);
    BetweenOptions options;
    options.skip_left = random.IntBetween(-1, 2);
    options.trim_right = random.IntBetween(-2, 2);
    options.reverse = random.Below(3) == 0;
    options.quote_markers = random.Below(2) == 0;
    // Start positions from -1 to 30 cover both positions at or below 1 and positions past the end
    // of the text.
    std::int64_t ours = random.IntBetween(-1, 30);
    std::int64_t plain = ours;
    // Up to four calls reuse the moved positions, so walks are compared too. An empty result ends
    // the walk.
    for (int step = 0; step < 4; ++step) {
      const std::string got = TextBetween(source, start, end, ours, options);
      const std::string want = PlainTextBetween(source, start, end, plain, options);
      ASSERT_EQ(got, want) << "source \"" << source << "\" start \"" << start << "\" end \""
                           << end << "\" round " << round;
      ASSERT_EQ(ours, plain) << "source \"" << source << "\" round " << round;
      if (got.empty()) break;
    }
  }
}

TEST(TextBetweenTest, AWalkGivesWhatRepeatedCallsGive) {
  // "\xFF" is not valid UTF-8, so the walk and the single calls must also agree on malformed text.
  // Reverse is never set here.
  const std::string_view pieces[] = {"a", "A", "b", "<", ">", "中", "'", "\"", "\xFF"};
  Random random(7);
  auto some = [&](std::int64_t most) {
    std::string text;
    const auto count = random.IntBetween(0, most);
    for (std::int64_t i = 0; i < count; ++i) text += pieces[random.Below(std::size(pieces))];
    return text;
  };
  for (int round = 0; round < 5000; ++round) {
    const std::string source = some(30);
    const std::string start = some(2);
    const std::string end = some(2);
    BetweenOptions options;
    options.skip_left = random.IntBetween(0, 1);
    options.trim_right = random.IntBetween(-1, 1);
    options.quote_markers = random.Below(2) == 0;
    BetweenWalk walk(source, start, end, options);
    std::int64_t position = 1;
    for (int step = 0; step < 8; ++step) {
      const std::string want = TextBetween(source, start, end, position, options);
      ASSERT_EQ(walk.Next(), want) << "source \"" << source << "\" round " << round;
      if (want.empty()) break;
    }
  }
}

}  // namespace
}  // namespace brenvo

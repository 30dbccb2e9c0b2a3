/*
 * Tests the byte-level editing of a settings buffer: WriteSettingValue edits a string in place,
 * and ReadSettingValue looks a value up, both by section and key. The write cases pin the exact
 * resulting bytes, including where new keys and sections go and which line end they take. The read
 * cases pin what counts as a header, what counts as a key and where a value ends.
 */
#include "settings/settings_layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace brenvo {
namespace {

// One write, applied in order to a case's buffer, so later writes see the bytes that earlier ones
// left.
struct Write {
  std::string section;
  std::string key;
  std::string value;
};

TEST(SettingsLayout, WriteSequencesLeaveExactBytes) {
  struct Case {
    std::string name;
    std::string initial;
    std::vector<Write> writes;
    std::string expected;
  };
  // New keys go directly under their header, so later keys stand above earlier ones. In the
  // rewrite case, x=1 gives "[a]\r\nx=1" and y=2 goes under the header, giving
  // "[a]\r\ny=2\r\nx=1". Then x=333 and an empty y replace only the values, ending as
  // "[a]\r\ny=\r\nx=333". A header counts only at a line start (after an optional byte-order mark)
  // and only with an exact, case-sensitive name. The first of duplicate sections is used.
  const std::vector<Case> cases = {
      {"first key of an empty file", "", {{"a", "k", "1"}}, "[a]\r\nk=1"},
      {"new keys stand directly below the header",
       "",
       {{"生成面板", "保存目录", "C:\\原创文章\\"}, {"生成面板", "生成上限", "100"}},
       "[生成面板]\r\n生成上限=100\r\n保存目录=C:\\原创文章\\"},
      {"a new section is appended after CR LF",
       "",
       {{"a", "k", "1"}, {"b", "k", "2"}},
       "[a]\r\nk=1\r\n[b]\r\nk=2"},
      {"a rewrite replaces the value in place",
       "",
       {{"a", "x", "1"}, {"a", "y", "2"}, {"a", "x", "333"}, {"a", "y", ""}},
       "[a]\r\ny=\r\nx=333"},
      {"a later section's key is not the selected section's",
       "[a]\r\n[b]\r\nk=2",
       {{"a", "k", "1"}},
       "[a]\r\nk=1\r\n[b]\r\nk=2"},
      {"a header inside a value is no header",
       "[x]\r\nv=[主界面]",
       {{"主界面", "k", "1"}},
       "[x]\r\nv=[主界面]\r\n[主界面]\r\nk=1"},
      {"a section does not match a longer name",
       "",
       {{"主界面.尺寸", "位置", "0"}, {"主界面", "k", "1"}, {"主界面.尺寸", "位置", "3"}},
       "[主界面.尺寸]\r\n位置=3\r\n[主界面]\r\nk=1"},
      {"names are compared with case",
       "",
       {{"A", "k", "1"}, {"a", "K", "2"}},
       "[A]\r\nk=1\r\n[a]\r\nK=2"},
      {"a key is not the tail of a longer key",
       "[a]\r\nkk=1",
       {{"a", "k", "2"}},
       "[a]\r\nk=2\r\nkk=1"},
      {"a file ending in CR LF gets one more before the header",
       "[a]\r\nk=1\r\n",
       {{"b", "k", "2"}},
       "[a]\r\nk=1\r\n\r\n[b]\r\nk=2"},
      {"a key before any section belongs to none",
       "k=0\r\n[a]\r\nk=1",
       {{"a", "k", "2"}},
       "k=0\r\n[a]\r\nk=2"},
      {"the first of duplicate sections takes the writes",
       "[a]\r\nx=1\r\n[a]\r\ny=2",
       {{"a", "y", "3"}},
       "[a]\r\ny=3\r\nx=1\r\n[a]\r\ny=2"},
      {"a header not at a line start is skipped",
       "[x]\r\nv=1[a]\r\n[a]\r\nk=1",
       {{"a", "k", "2"}},
       "[x]\r\nv=1[a]\r\n[a]\r\nk=2"},
      // Files edited elsewhere: lines may end in a lone LF or CR, the text may follow a
      // UTF-8 byte-order mark. Only the value written changes; what is added ends its lines
      // as the header's line (or the file) does.
      {"LF lines: a rewrite keeps the other keys",
       "[A]\nk=1\nj=2\n",
       {{"A", "k", "5"}},
       "[A]\nk=5\nj=2\n"},
      {"mixed line ends keep every header",
       "[A]\n[B]\r\nx=1\r\n",
       {{"A", "k", "5"}},
       "[A]\nk=5\n[B]\r\nx=1\r\n"},
      {"LF lines: a new section is set off by LF",
       "[A]\nk=1",
       {{"B", "x", "2"}},
       "[A]\nk=1\n[B]\nx=2"},
      {"lone CR lines", "[A]\rk=1\rj=2", {{"A", "j", "3"}, {"A", "n", "4"}}, "[A]\rn=4\rk=1\rj=3"},
      {"a value ends at a lone LF before the next section",
       "[A]\r\nk=1\nj=2\n[B]\nx=1",
       {{"A", "k", "7"}, {"B", "x", "8"}},
       "[A]\r\nk=7\nj=2\n[B]\nx=8"},
      {"a section behind a byte-order mark is found",
       "\xEF\xBB\xBF[A]\r\nk=1",
       {{"A", "k", "2"}, {"A", "j", "3"}},
       "\xEF\xBB\xBF[A]\r\nj=3\r\nk=2"},
      {"a byte-order mark alone takes a section without a line end",
       "\xEF\xBB\xBF",
       {{"A", "k", "1"}},
       "\xEF\xBB\xBF[A]\r\nk=1"},
      {"text after a header's bracket stays on the header's line",
       "[a]x\r\nk=1",
       {{"a", "j", "2"}},
       "[a]x\r\nj=2\r\nk=1"},
  };
  // Each case starts from its own copy of the initial bytes, and every write must report kWritten.
  for (const Case& c : cases) {
    std::string buffer = c.initial;
    for (const Write& w : c.writes) {
      EXPECT_EQ(WriteSettingValue(buffer, w.section, w.key, w.value), SettingWriteResult::kWritten)
          << c.name;
    }
    EXPECT_EQ(buffer, c.expected) << c.name;
  }
}

TEST(SettingsLayout, ReadsFollowTheSectionAndKeyRules) {
  struct Case {
    std::string name;
    std::string buffer;
    std::string section;
    std::string key;
    std::optional<std::string> expected;
  };
  // A value runs from the '=' after the key to the next CR, LF or end of buffer, so later '='
  // signs stay in it. A key must be followed directly by '=', and the search stops at the next
  // real header.
  const std::vector<Case> cases = {
      {"a value to the end of the file", "[a]\r\nk=v", "a", "k", "v"},
      {"a value to the next CR LF", "[a]\r\nk=v\r\nj=w", "a", "k", "v"},
      {"an empty value is a value", "[a]\r\nk=", "a", "k", ""},
      {"a missing key", "[a]\r\nj=1", "a", "k", std::nullopt},
      {"a missing section", "[a]\r\nk=1", "b", "k", std::nullopt},
      {"a later section's key", "[a]\r\nj=1\r\n[b]\r\nk=2", "a", "k", std::nullopt},
      {"a key past a line that only looks like a header", "[a]\r\n[b]x\r\nk=2", "a", "k", "2"},
      {"a header inside a value", "[x]\r\nv=[a]\r\nk=1", "a", "k", std::nullopt},
      {"a value ends at a lone LF", "[a]\r\nk=x\ny", "a", "k", "x"},
      {"a value ends at a lone CR", "[a]\rk=x\rk=y", "a", "k", "x"},
      {"keys past lone LF lines", "[A]\r\nk=1\nj=2\n[B]\nx=1", "A", "j", "2"},
      {"a section after lone LF lines", "[A]\r\nk=1\nj=2\n[B]\nx=1", "B", "x", "1"},
      {"no key of the next section across a lone LF", "[A]\nj=1\n[B]\nx=1", "A", "x", std::nullopt},
      {"a section behind a byte-order mark", "\xEF\xBB\xBF[A]\nk=1", "A", "k", "1"},
      {"a line starting with the key but no '='", "[a]\nkk\nk=2", "a", "k", "2"},
      {"section of a longer name", "[a.尺寸]\r\nk=1", "a", "k", std::nullopt},
      {"'=' inside a value", "[a]\r\nk=x=y", "a", "k", "x=y"},
  };
  for (const Case& c : cases) {
    const auto value = ReadSettingValue(c.buffer, c.section, c.key);
    // Turns a found value into an optional string so it compares with the expected case, and gives
    // nullopt when nothing was found.
    EXPECT_EQ(value ? std::optional<std::string>(std::string(*value)) : std::nullopt, c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace brenvo

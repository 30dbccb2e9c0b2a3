#include "regex_assistant/tutorials.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "core/file_io.h"
#include "core/utf8.h"
#include "encoding/text_encoding.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;

TEST(TutorialsTest, WrittenIntoTheFolderInTheirEncodingsReplacingOldCopies) {
  const fs::path dir =
      fs::temp_directory_path() / ("rexolo-tutorials-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path stale = dir / PathFromUtf8("正则表达式30分钟入门教程.htm");
  std::ofstream(stale, std::ios::binary) << "stale and much longer than the tutorial's head";

  const auto html = WriteTutorial(dir, Tutorial::kBeginner);
  ASSERT_TRUE(html.has_value());
  EXPECT_EQ(*html, stale);
  const std::string html_bytes = ReadFileBytes(*html).value_or("");
  EXPECT_TRUE(IsValidUtf8(html_bytes));
  EXPECT_NE(html_bytes.find("<meta charset=\"UTF-8\">"), std::string::npos);
  EXPECT_EQ(html_bytes.find("stale"), std::string::npos);

  const auto text = WriteTutorial(dir, Tutorial::kIntroduction);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(PathToUtf8(text->filename()), "揭开正则表达式的神秘面纱.txt");
  const std::string text_bytes = ReadFileBytes(*text).value_or("");
  EXPECT_FALSE(IsValidUtf8(text_bytes));  // GBK, not UTF-8
  const DecodedText decoded = DecodeBytes(text_bytes, CharsetCode::kDetect);
  EXPECT_EQ(decoded.used, CharsetCode::kAnsi);
  EXPECT_EQ(decoded.text.rfind("揭开正则表达式的神秘面纱", 0), 0u);

  EXPECT_FALSE(WriteTutorial(dir / "missing" / "deeper", Tutorial::kBeginner).has_value());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace brenvo

#include "encoding/text_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "encoding/gb18030.h"
#include "support/temp_dir_test.h"
#include "support/text_file_cases.h"

namespace brenvo {
namespace {

using testing_support::TempDirTest;
using testing_support::TextFileCase;
using testing_support::TextFileCases;

// Every text file reads as its text and encodes back to exactly its bytes; every other file is
// refused with a Chinese reason.
TEST(TextFileTest, TableOfFilesReadsAsTextOrIsRefused) {
  for (const TextFileCase& c : TextFileCases()) {
    const Result<TextFileContent> read = DecodeTextFile(c.bytes, TextFileEncoding::kAnsi);
    if (c.text) {
      ASSERT_TRUE(read) << c.name << ": " << read.error().message;
      EXPECT_EQ(read->text, c.content) << c.name;
      EXPECT_EQ(EncodeLike(read->text, *read), c.bytes) << c.name;
      EXPECT_EQ(EncodeLike(read->text + "新", *read), c.encode(c.content + "新")) << c.name;
    } else {
      ASSERT_FALSE(read) << c.name;
      EXPECT_FALSE(read.error().message.empty());
      EXPECT_GE(static_cast<unsigned char>(read.error().message[0]), 0x80u) << c.name;
    }
  }
}

TEST(TextFileTest, DetectionAndItsReasons) {
  struct Case {
    std::string bytes;
    std::string text_or_reason;  // the text, or a part of the reason
    bool text;
    CharsetCode read_as = CharsetCode::kAnsi;
  };
  const std::vector<Case> cases = {
      // One stray byte in UTF-8 is damage, not GBK: read as GBK, 界 would become 鐣 and more.
      {"\xE7\x95\x8C\xE9\x9D\xA2\xE6\x96\x87\x80", "UTF-8", false},  // 界面文 and 0x80
      {"界面文字\x80更多", "1 个损坏的字节", false},
      // GBK whose pairs are by chance valid UTF-8 in places is still GBK.
      {EncodeGb18030("联通的中文文本"), "联通的中文文本", true, CharsetCode::kAnsi},
      // A marked UTF-8 file with damage is refused, not given U+FFFD.
      {"\xEF\xBB\xBF\xE7\x95", "UTF-8", false},
      // Marked UTF-16 with a zero character is binary; an unpaired surrogate is damage.
      {std::string("\xFF\xFE"
                   "a\0\0\0",
                   6),
       "零字节", false},
      {std::string("\xFF\xFE\x00\xD8", 4), "Unicode", false},
      {std::string("\xFE\xFF\x4E\x2D", 4), "中", true, CharsetCode::kUtf16Be},
      // A zero byte in text that is no UTF-16 makes it binary, never a text cut short.
      {std::string("before\0after", 12), "零字节", false},
      {std::string("a\0b\0", 4), "ab", true, CharsetCode::kUtf16Le},
      // Plain ASCII is the chosen encoding, so that what a tool adds is written in it.
      {"plain ascii", "plain ascii", true, CharsetCode::kAnsi},
  };
  for (const Case& c : cases) {
    const Result<TextFileContent> read = DecodeTextFile(c.bytes, TextFileEncoding::kAnsi);
    ASSERT_EQ(read.ok(), c.text) << c.text_or_reason;
    if (c.text) {
      EXPECT_EQ(read->text, c.text_or_reason);
      EXPECT_EQ(read->read_as, c.read_as) << c.text_or_reason;
    } else {
      EXPECT_NE(read.error().message.find(c.text_or_reason), std::string::npos)
          << read.error().message;
    }
  }
  // The choice decides an empty file, and a file without a mark chosen as UTF-16LE.
  EXPECT_EQ(DecodeTextFile("", TextFileEncoding::kUtf8)->read_as, CharsetCode::kUtf8);
  EXPECT_EQ(DecodeTextFile("", TextFileEncoding::kAnsi)->read_as, CharsetCode::kAnsi);
  EXPECT_EQ(DecodeTextFile("\x2D\x4E", TextFileEncoding::kUtf16Le)->text, "中");
  EXPECT_EQ(DecodeTextFile("ascii", TextFileEncoding::kUtf8)->read_as, CharsetCode::kUtf8);
}

class TextFileIoTest : public TempDirTest {};

TEST_F(TextFileIoTest, ReadingAndWritingBackSayWhy) {
  EXPECT_NE(ReadTextFile(File("none.txt"), TextFileEncoding::kAnsi).error().message.find("不存在"),
            std::string::npos);
  std::filesystem::create_directory(File("folder.txt"));
  EXPECT_FALSE(ReadTextFile(File("folder.txt"), TextFileEncoding::kAnsi));

  // Written into a folder that does not exist: the reason, and it does not end a run.
  auto failure = WriteFileBack(File("no/such/file.txt"), "x");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->reason, "目录不存在");
  EXPECT_FALSE(failure->ends_run);
  EXPECT_FALSE(WriteFileBack(File("ok.txt"), "x"));
  EXPECT_EQ(ReadFileBytes(File("ok.txt")), "x");
}

TEST(FileRunMessageTest, EachReasonOnceWithItsFiles) {
  FileRunReport report;
  report.unreadable = {{"/d/a.png", "含有零字节，不是文本文件"},
                       {"/d/b.txt", "不是有效的 UTF-8 文本（有 1 个损坏的字节）"},
                       {"/d/c.png", "含有零字节，不是文本文件"}};
  for (const char* path : {"/d/e.txt", "/d/f.txt", "/d/g.txt"}) {
    report.NoteWriteFailure(path, {"磁盘空间不足", true});
  }
  EXPECT_EQ(report.ended_by, "磁盘空间不足");
  const std::string message = FileRunMessage("完成", report);
  EXPECT_EQ(
      message,
      "完成\r\n\r\n以下文件未处理，保持原样（含有零字节，不是文本文件）：\r\n/d/a.png\r\n/d/c.png"
      "\r\n\r\n以下文件未处理，保持原样（不是有效的 UTF-8 文本（有 1 个损坏的字节））：\r\n/d/b.txt"
      "\r\n\r\n以下文件无法写入，保持原样（磁盘空间不足）：\r\n/d/e.txt\r\n/d/f.txt\r\n/d/g.txt"
      "\r\n\r\n因磁盘空间不足，运行已提前停止，其余文件未处理。");
  EXPECT_EQ(FileRunMessage("完成", FileRunReport{}), "完成");
}

}  // namespace
}  // namespace brenvo

#include "encoding/text_file.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <system_error>

#include "core/file_io.h"
#include "core/utf8.h"
#include "encoding/gb18030.h"
#include "encoding/unicode_forms.h"

namespace brenvo {
namespace {

constexpr std::string_view kBinaryReason = "含有零字节，不是文本文件";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

bool StartsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

bool HasZeroByte(std::string_view bytes) {
  return std::memchr(bytes.data(), 0, bytes.size()) != nullptr;
}

// How bytes read as UTF-8: sequences of two to four bytes that are valid, and bytes that
// belong to no valid sequence.
struct Utf8Count {
  std::size_t valid_multibyte = 0;
  std::size_t bad_bytes = 0;
};

// Damaged UTF-8 has a few bad bytes; GBK text passes this many within its first characters,
// where the count stops.
constexpr std::size_t kMostDamagedBytes = 16;

Utf8Count CountUtf8(std::string_view bytes) {
  Utf8Count count;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const auto trail = [&](std::size_t i) { return i < bytes.size() && (byte(i) & 0xC0) == 0x80; };
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char b = byte(i);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      length = trail(i + 1) ? 2 : 0;
    } else if (b >= 0xE0 && b <= 0xEF) {
      const bool second =
          i + 1 < bytes.size() && (b == 0xE0   ? byte(i + 1) >= 0xA0 && byte(i + 1) <= 0xBF
                                   : b == 0xED ? byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9F
                                               : trail(i + 1));
      length = second && trail(i + 2) ? 3 : 0;
    } else if (b >= 0xF0 && b <= 0xF4) {
      const bool second =
          i + 1 < bytes.size() && (b == 0xF0   ? byte(i + 1) >= 0x90 && byte(i + 1) <= 0xBF
                                   : b == 0xF4 ? byte(i + 1) >= 0x80 && byte(i + 1) <= 0x8F
                                               : trail(i + 1));
      length = second && trail(i + 2) && trail(i + 3) ? 4 : 0;
    }
    if (length == 0) {
      if (++count.bad_bytes > kMostDamagedBytes) return count;
      ++i;
    } else {
      ++count.valid_multibyte;
      i += length;
    }
  }
  return count;
}

bool IsTextUnit(unsigned char low) {
  return low == '\t' || low == '\n' || low == '\r' || (low >= 0x20 && low < 0x7F);
}

// UTF-16 without a mark: an even number of bytes whose zero bytes are the high bytes of
// ASCII characters (line ends, spaces, digits, letters), at least two of them, and more than
// the other byte order would find.
std::optional<bool> DetectUnmarkedUtf16(std::string_view bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::size_t little = 0;
  std::size_t big = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    if (second == 0 && IsTextUnit(first)) ++little;
    if (first == 0 && IsTextUnit(second)) ++big;
  }
  if (little >= 2 && little > big) return false;
  if (big >= 2 && big > little) return true;
  return std::nullopt;
}

Error Refuse(TextFileRefusal* refusal, TextFileFault fault, CharsetCode read_as,
             std::string reason) {
  if (refusal != nullptr) *refusal = {fault, read_as};
  return Error{std::move(reason)};
}

Result<TextFileContent> DecodeUtf16(std::string_view bytes, bool big_endian, bool had_mark,
                                    TextFileRefusal* refusal) {
  TextFileContent content;
  content.read_as = big_endian ? CharsetCode::kUtf16Be : CharsetCode::kUtf16Le;
  content.had_mark = had_mark;
  std::optional<std::string> text = Utf16BytesToUtf8Strict(bytes, big_endian);
  if (!text) {
    return Refuse(refusal, TextFileFault::kUndecodable, content.read_as,
                  "不是有效的 Unicode 文本（有损坏的字节）");
  }
  if (HasZeroByte(*text)) {
    return Refuse(refusal, TextFileFault::kBinary, content.read_as, std::string(kBinaryReason));
  }
  content.text = std::move(*text);
  return content;
}

// Text that is its own bytes (UTF-8) is moved out of `owner` when it holds the very bytes.
void TakeText(TextFileContent& content, std::string_view bytes, std::string* owner) {
  if (owner == nullptr) {
    content.text.assign(bytes);
    return;
  }
  owner->erase(0, owner->size() - bytes.size());
  content.text = std::move(*owner);
}

Result<TextFileContent> DecodeUtf8(std::string_view bytes, bool had_mark, std::string* owner,
                                   TextFileRefusal* refusal) {
  if (HasZeroByte(bytes)) {
    return Refuse(refusal, TextFileFault::kBinary, CharsetCode::kUtf8, std::string(kBinaryReason));
  }
  if (!IsValidUtf8(bytes)) {
    return Refuse(refusal, TextFileFault::kUndecodable, CharsetCode::kUtf8,
                  "不是有效的 UTF-8 文本（有损坏的字节）");
  }
  TextFileContent content;
  content.read_as = CharsetCode::kUtf8;
  content.had_mark = had_mark;
  TakeText(content, bytes, owner);
  return content;
}

// Bytes in the code page `charset` (the system's when empty).
Result<TextFileContent> DecodeAnsi(std::string_view bytes, std::string_view charset,
                                   TextFileRefusal* refusal) {
  if (HasZeroByte(bytes)) {
    return Refuse(refusal, TextFileFault::kBinary, CharsetCode::kAnsi, std::string(kBinaryReason));
  }
  TextFileContent content;
  content.read_as = CharsetCode::kAnsi;
  if (charset.empty() || IsMainlandCharset(charset)) {
    content.text = DecodeGb18030(bytes);
    // Bytes that do not decode came back as U+FFFD, which does not encode back to them; only
    // a text that holds that character (rare) needs the slower check that tells the two apart.
    if (content.text.find(kReplacementCharacter) != std::string::npos &&
        EncodeGb18030(content.text) != bytes) {
      return Refuse(refusal, TextFileFault::kUndecodable, CharsetCode::kAnsi,
                    "不是有效的 ANSI(GBK) 文本（有无法解码的字节）");
    }
    return content;
  }
  std::optional<std::string> text = ConvertCharset(bytes, charset, "UTF-8");
  if (!text) {
    return Refuse(refusal, TextFileFault::kUndecodable, CharsetCode::kAnsi,
                  "不是有效的 ANSI(" + std::string(charset) + ") 文本（有无法解码的字节）");
  }
  content.text = std::move(*text);
  return content;
}

bool IsPlainAscii(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// A file read in the encoding a tool gives, its own mark skipped when it is there.
Result<TextFileContent> DecodeGiven(std::string_view bytes, const TextFileReading& reading,
                                    std::string* owner, TextFileRefusal* refusal) {
  switch (*reading.given) {
    case CharsetCode::kUtf8: {
      const bool mark = StartsWith(bytes, kUtf8Mark);
      if (mark) bytes.remove_prefix(kUtf8Mark.size());
      return DecodeUtf8(bytes, mark, owner, refusal);
    }
    case CharsetCode::kUtf16Le:
    case CharsetCode::kUtf16Be: {
      const bool big_endian = *reading.given == CharsetCode::kUtf16Be;
      const bool mark = StartsWith(bytes, big_endian ? kUtf16BeMark : kUtf16LeMark);
      if (mark) bytes.remove_prefix(2);
      return DecodeUtf16(bytes, big_endian, mark, refusal);
    }
    default:
      return DecodeAnsi(bytes, reading.ansi_charset, refusal);
  }
}

Result<TextFileContent> Decode(std::string_view bytes, const TextFileReading& reading,
                               std::string* owner, TextFileRefusal* refusal) {
  if (reading.given) return DecodeGiven(bytes, reading, owner, refusal);
  if (StartsWith(bytes, kUtf16LeMark)) return DecodeUtf16(bytes.substr(2), false, true, refusal);
  if (StartsWith(bytes, kUtf16BeMark)) return DecodeUtf16(bytes.substr(2), true, true, refusal);
  if (StartsWith(bytes, kUtf8Mark)) {
    return DecodeUtf8(bytes.substr(kUtf8Mark.size()), true, owner, refusal);
  }
  const TextFileEncoding choice = reading.choice;
  TextFileContent content;
  if (bytes.empty()) {
    content.read_as = choice == TextFileEncoding::kUtf8      ? CharsetCode::kUtf8
                      : choice == TextFileEncoding::kUtf16Le ? CharsetCode::kUtf16Le
                                                             : CharsetCode::kAnsi;
    return content;
  }
  if (choice == TextFileEncoding::kUtf16Le) return DecodeUtf16(bytes, false, false, refusal);
  if (reading.html_head && HeadDeclaresUtf8(bytes)) {
    return DecodeUtf8(bytes, false, owner, refusal);
  }
  if (HasZeroByte(bytes)) {
    if (const std::optional<bool> big_endian = DetectUnmarkedUtf16(bytes)) {
      return DecodeUtf16(bytes, *big_endian, false, refusal);
    }
    return Refuse(refusal, TextFileFault::kBinary, CharsetCode::kAnsi, std::string(kBinaryReason));
  }
  if (IsValidUtf8(bytes)) {
    // Plain ASCII is text in every encoding the tools meet: the tool's choice names it, so
    // that the text it adds is written as the user chose.
    content.read_as = choice == TextFileEncoding::kUtf8 || !IsPlainAscii(bytes)
                          ? CharsetCode::kUtf8
                          : CharsetCode::kAnsi;
    TakeText(content, bytes, owner);
    return content;
  }
  const Utf8Count utf8 = CountUtf8(bytes);
  // GBK text is mostly bytes that are no UTF-8 at all (in Chinese prose about one valid
  // UTF-8 character by chance to every three bad bytes, and rarely a third of that in a short
  // text). A text with a few bad bytes and three valid UTF-8 characters or more to each is
  // UTF-8 with damage: read as GBK, each of its characters would turn into wrong ones.
  if (utf8.bad_bytes <= kMostDamagedBytes && utf8.valid_multibyte >= 3 * utf8.bad_bytes) {
    return Refuse(
        refusal, TextFileFault::kUndecodable, CharsetCode::kUtf8,
        "不是有效的 UTF-8 文本（有 " + std::to_string(utf8.bad_bytes) + " 个损坏的字节）");
  }
  return DecodeAnsi(bytes, reading.ansi_charset, refusal);
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Position of `needle` (lower case) in `hay` from `from` on, ignoring ASCII letter case.
std::size_t FindNoCase(std::string_view hay, std::string_view needle, std::size_t from) {
  if (needle.empty() || hay.size() < needle.size()) return std::string_view::npos;
  const std::size_t last = hay.size() - needle.size();
  for (std::size_t i = from; i <= last; ++i) {
    const void* hit = std::memchr(hay.data() + i, needle[0], last - i + 1);
    if (hit == nullptr) return std::string_view::npos;
    i = static_cast<std::size_t>(static_cast<const char*>(hit) - hay.data());
    std::size_t k = 1;
    while (k < needle.size() && AsciiLower(hay[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

}  // namespace

Result<TextFileContent> DecodeTextFile(std::string_view bytes, TextFileEncoding choice) {
  return Decode(bytes, TextFileReading{choice}, nullptr, nullptr);
}

Result<TextFileContent> DecodeTextFile(std::string_view bytes, const TextFileReading& reading,
                                       TextFileRefusal* refusal) {
  return Decode(bytes, reading, nullptr, refusal);
}

bool IsMainlandCharset(std::string_view charset) {
  return charset == "GB2312" || charset == "GBK" || charset == "GB18030";
}

bool HeadDeclaresUtf8(std::string_view bytes) {
  const std::size_t open = FindNoCase(bytes, "<head>", 0);
  if (open == std::string_view::npos) return false;
  const std::size_t start = open + 6;
  const std::size_t close = FindNoCase(bytes, "</head>", start);
  if (close == std::string_view::npos) return false;
  const std::string_view head = bytes.substr(start, close - start);
  return FindNoCase(head, "charset=utf-8", 0) != std::string_view::npos ||
         FindNoCase(head, "charset=\"utf-8\"", 0) != std::string_view::npos;
}

Result<TextFileContent> ReadTextFile(const std::filesystem::path& path, TextFileEncoding choice) {
  return ReadTextFile(path, TextFileReading{choice});
}

Result<TextFileContent> ReadTextFile(const std::filesystem::path& path,
                                     const TextFileReading& reading, TextFileRefusal* refusal) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) {
    return Error{
        "无法读取（" +
        (error.value() == ENOENT ? std::string("文件不存在") : WriteErrorText(error.value())) +
        "）"};
  }
  if (size > kMaxTextFileBytes) return Error{"文件太大（超过 1 GB）"};
  errno = 0;
  std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) {
    const int why = errno;
    return Error{why == 0 ? std::string("无法读取") : "无法读取（" + WriteErrorText(why) + "）"};
  }
  return Decode(*bytes, reading, &*bytes, refusal);
}

std::string EncodeLike(std::string_view text, const TextFileContent& like) {
  std::string bytes;
  switch (like.read_as) {
    case CharsetCode::kUtf8:
      if (like.had_mark) bytes.append(kUtf8Mark);
      bytes.append(text);
      return bytes;
    case CharsetCode::kUtf16Le:
    case CharsetCode::kUtf16Be: {
      const bool big_endian = like.read_as == CharsetCode::kUtf16Be;
      if (like.had_mark) bytes.append(big_endian ? kUtf16BeMark : kUtf16LeMark);
      AppendUtf16Bytes(bytes, text, big_endian);
      return bytes;
    }
    default:
      return EncodeGb18030(text);
  }
}

std::optional<WriteFailure> WriteFileBack(const std::filesystem::path& path, std::string_view bytes,
                                          FlushToDisk flush) {
  errno = 0;
  if (ReplaceFileAtomically(path, bytes, flush)) return std::nullopt;
  const int why = errno;
  if (why == 0) return WriteFailure{"无法写入", false};
  return WriteFailure{WriteErrorText(why), ErrorEndsRun(why)};
}

void FileRunReport::NoteWriteFailure(const std::filesystem::path& path,
                                     const WriteFailure& failure) {
  unwritable.push_back({path, failure.reason});
  if (failure.ends_run && ended_by.empty()) ended_by = failure.reason;
}

std::vector<std::filesystem::path> FileRunReport::UnreadablePaths() const {
  std::vector<std::filesystem::path> paths;
  for (const LeftFile& file : unreadable) paths.push_back(file.path);
  return paths;
}

std::vector<std::filesystem::path> FileRunReport::UnwritablePaths() const {
  std::vector<std::filesystem::path> paths;
  for (const LeftFile& file : unwritable) paths.push_back(file.path);
  return paths;
}

namespace {

// Each reason once, in the order first met, with its files.
void AppendGrouped(std::string& message, const std::vector<LeftFile>& files,
                   std::string_view before, std::string_view after) {
  std::vector<std::string> reasons;
  std::map<std::string, std::vector<const LeftFile*>> by_reason;
  for (const LeftFile& file : files) {
    auto& group = by_reason[file.reason];
    if (group.empty()) reasons.push_back(file.reason);
    group.push_back(&file);
  }
  for (const std::string& reason : reasons) {
    message.append("\r\n\r\n").append(before).append(reason).append(after);
    for (const LeftFile* file : by_reason[reason]) message += "\r\n" + PathToUtf8(file->path);
  }
}

}  // namespace

std::string FileRunMessage(std::string_view done_text, const FileRunReport& report) {
  std::string message(done_text);
  AppendGrouped(message, report.unreadable, "以下文件未处理，保持原样（", "）：");
  AppendGrouped(message, report.unwritable, "以下文件无法写入，保持原样（", "）：");
  if (!report.ended_by.empty()) {
    message += "\r\n\r\n因" + report.ended_by + "，运行已提前停止，其余文件未处理。";
  }
  return message;
}

}  // namespace brenvo

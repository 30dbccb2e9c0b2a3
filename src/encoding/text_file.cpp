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

Result<TextFileContent> DecodeUtf16(std::string_view bytes, bool big_endian, bool had_mark) {
  TextFileContent content;
  content.read_as = big_endian ? CharsetCode::kUtf16Be : CharsetCode::kUtf16Le;
  content.had_mark = had_mark;
  std::optional<std::string> text = Utf16BytesToUtf8Strict(bytes, big_endian);
  if (!text) return Error{"不是有效的 Unicode 文本（有损坏的字节）"};
  if (HasZeroByte(*text)) return Error{std::string(kBinaryReason)};
  content.text = std::move(*text);
  return content;
}

}  // namespace

namespace {

// Text that is its own bytes (UTF-8) is moved out of `owner` when it holds the very bytes.
void TakeText(TextFileContent& content, std::string_view bytes, std::string* owner) {
  if (owner == nullptr) {
    content.text.assign(bytes);
    return;
  }
  owner->erase(0, owner->size() - bytes.size());
  content.text = std::move(*owner);
}

Result<TextFileContent> Decode(std::string_view bytes, TextFileEncoding choice,
                               std::string* owner) {
  if (StartsWith(bytes, kUtf16LeMark)) return DecodeUtf16(bytes.substr(2), false, true);
  if (StartsWith(bytes, kUtf16BeMark)) return DecodeUtf16(bytes.substr(2), true, true);
  TextFileContent content;
  if (StartsWith(bytes, kUtf8Mark)) {
    bytes.remove_prefix(kUtf8Mark.size());
    content.read_as = CharsetCode::kUtf8;
    content.had_mark = true;
    if (HasZeroByte(bytes)) return Error{std::string(kBinaryReason)};
    if (!IsValidUtf8(bytes)) return Error{"不是有效的 UTF-8 文本（有损坏的字节）"};
    TakeText(content, bytes, owner);
    return content;
  }
  if (bytes.empty()) {
    content.read_as = choice == TextFileEncoding::kUtf8      ? CharsetCode::kUtf8
                      : choice == TextFileEncoding::kUtf16Le ? CharsetCode::kUtf16Le
                                                             : CharsetCode::kAnsi;
    return content;
  }
  if (choice == TextFileEncoding::kUtf16Le) return DecodeUtf16(bytes, false, false);
  if (HasZeroByte(bytes)) {
    if (const std::optional<bool> big_endian = DetectUnmarkedUtf16(bytes)) {
      return DecodeUtf16(bytes, *big_endian, false);
    }
    return Error{std::string(kBinaryReason)};
  }
  if (IsValidUtf8(bytes)) {
    content.read_as = CharsetCode::kUtf8;
    TakeText(content, bytes, owner);
    return content;
  }
  const Utf8Count utf8 = CountUtf8(bytes);
  // GBK text is mostly bytes that are no UTF-8 at all (in Chinese prose about one valid
  // UTF-8 character by chance to every three bad bytes, and rarely a third of that in a short
  // text). A text with a few bad bytes and three valid UTF-8 characters or more to each is
  // UTF-8 with damage: read as GBK, each of its characters would turn into wrong ones.
  if (utf8.bad_bytes <= kMostDamagedBytes && utf8.valid_multibyte >= 3 * utf8.bad_bytes) {
    return Error{"不是有效的 UTF-8 文本（有 " + std::to_string(utf8.bad_bytes) +
                 " 个损坏的字节）"};
  }
  content.read_as = CharsetCode::kAnsi;
  content.text = DecodeGb18030(bytes);
  // Bytes that do not decode came back as U+FFFD, which does not encode back to them; only a
  // text that holds that character (rare) needs the slower check that tells the two apart.
  if (content.text.find(kReplacementCharacter) != std::string::npos &&
      EncodeGb18030(content.text) != bytes) {
    return Error{"不是有效的 ANSI(GBK) 文本（有无法解码的字节）"};
  }
  return content;
}

}  // namespace

Result<TextFileContent> DecodeTextFile(std::string_view bytes, TextFileEncoding choice) {
  return Decode(bytes, choice, nullptr);
}

Result<TextFileContent> ReadTextFile(const std::filesystem::path& path, TextFileEncoding choice) {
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
  return Decode(*bytes, choice, &*bytes);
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

#include "text_tools/text_files.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/file_io.h"
#include "core/utf8.h"

namespace brenvo {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

namespace {

// Decodes `bytes`; when `owner` holds those very bytes, UTF-8 text is moved out of it instead of
// copied.
std::optional<TextFileContent> Decode(std::string_view bytes, TextFileEncoding choice,
                                      std::string* owner) {
  TextFileContent content;
  bool valid_utf8 = false;  // known valid as a whole (no mark)
  if (StartsWith(bytes, kUtf8Mark)) {
    content.read_as = CharsetCode::kUtf8;
  } else if (StartsWith(bytes, kUtf16LeMark)) {
    content.read_as = CharsetCode::kUtf16Le;
  } else if (StartsWith(bytes, kUtf16BeMark)) {
    content.read_as = CharsetCode::kUtf16Be;
  } else {
    switch (choice) {
      case TextFileEncoding::kUtf16Le:
        content.read_as = CharsetCode::kUtf16Le;
        break;
      case TextFileEncoding::kUtf8:
      case TextFileEncoding::kAnsi:
        valid_utf8 = IsValidUtf8(bytes);
        content.read_as = valid_utf8 ? CharsetCode::kUtf8 : CharsetCode::kAnsi;
        break;
    }
    if (choice == TextFileEncoding::kAnsi && content.read_as == CharsetCode::kUtf8 &&
        bytes.empty()) {
      content.read_as = CharsetCode::kAnsi;
    }
  }
  const bool utf16 =
      content.read_as == CharsetCode::kUtf16Le || content.read_as == CharsetCode::kUtf16Be;
  if (!utf16 && bytes.find('\0') != std::string_view::npos) return std::nullopt;
  if (content.read_as == CharsetCode::kUtf8) {
    content.had_mark = StartsWith(bytes, kUtf8Mark);
    if (content.had_mark) bytes.remove_prefix(kUtf8Mark.size());
    if (valid_utf8 || IsValidUtf8(bytes)) {
      if (owner != nullptr) {
        owner->erase(0, owner->size() - bytes.size());
        content.text = std::move(*owner);
      } else {
        content.text.assign(bytes);
      }
      return content;
    }
    // A marked file with damaged UTF-8: the encoding service puts U+FFFD in the damaged places.
    content.text = DecodeBytes(bytes, CharsetCode::kUtf8).text;
    return content;
  }
  if (utf16) {
    content.had_mark = StartsWith(bytes, kUtf16LeMark) || StartsWith(bytes, kUtf16BeMark);
    // The service skips the two bytes of a mark it is told is there.
    std::string marked;
    if (!content.had_mark) {
      marked.append(content.read_as == CharsetCode::kUtf16Le ? kUtf16LeMark : kUtf16BeMark);
      marked.append(bytes);
      bytes = marked;
    }
    content.text = DecodeBytes(bytes, content.read_as).text;
    return content;
  }
  content.text = FromAnsiBytes(bytes);
  return content;
}

}  // namespace

std::optional<TextFileContent> DecodeTextFile(std::string_view bytes, TextFileEncoding choice) {
  return Decode(bytes, choice, nullptr);
}

std::optional<TextFileContent> ReadTextFile(const std::filesystem::path& path,
                                            TextFileEncoding choice) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size > kMaxTextFileBytes) return std::nullopt;
  std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) return std::nullopt;
  return Decode(*bytes, choice, &*bytes);
}

std::string EncodeLike(std::string_view text, const TextFileContent& like) {
  std::string bytes = EncodeText(text, like.read_as);
  if (!like.had_mark) {
    if (like.read_as == CharsetCode::kUtf8) bytes.erase(0, kUtf8Mark.size());
    if (like.read_as == CharsetCode::kUtf16Le || like.read_as == CharsetCode::kUtf16Be) {
      bytes.erase(0, 2);
    }
  }
  return bytes;
}

int FileRunThreads() {
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

bool ForEachFile(std::size_t count, int threads, const StopFlag& stop,
                 const FileProgress& progress, const std::function<void(std::size_t)>& each) {
  std::atomic<std::size_t> next{0};
  std::mutex progress_mutex;
  auto work = [&] {
    while (!stop.IsSet()) {
      std::size_t i;
      {
        // Taking a file and reporting it together keeps the reported numbers rising.
        std::lock_guard lock(progress_mutex);
        i = next.fetch_add(1);
        if (i >= count) return;
        if (progress) progress(i + 1, count);
      }
      each(i);
    }
  };
  const int workers = static_cast<int>(std::min<std::size_t>(std::max(threads, 1), count));
  std::vector<std::thread> pool;
  for (int t = 1; t < workers; ++t) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();
  return next.load() >= count;
}

std::string FileRunMessage(std::string_view done_text, const FileRunReport& report) {
  std::string message(done_text);
  if (!report.unreadable.empty()) {
    message += "\r\n\r\n以下文件无法读取（或不是文本文件），未处理：";
    for (const auto& path : report.unreadable) message += "\r\n" + PathToUtf8(path);
  }
  if (!report.unwritable.empty()) {
    message += "\r\n\r\n以下文件无法写入，保持原样：";
    for (const auto& path : report.unwritable) message += "\r\n" + PathToUtf8(path);
  }
  return message;
}

}  // namespace brenvo

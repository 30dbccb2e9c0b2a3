#include "article_tools/article_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <system_error>

#include "article_tools/article_processor.h"
#include "core/atomic_file.h"
#include "core/file_filter.h"
#include "core/file_io.h"
#include "encoding/text_encoding.h"

namespace brenvo {
namespace {

// Outputs are flushed in groups: one flush of the file system for many files, and no input
// is removed before the flush that made its article safe.
constexpr std::size_t kGroupFiles = 128;
constexpr std::size_t kLongestName = 255;

CharsetCode CodeOf(ArticleEncoding encoding) {
  switch (encoding) {
    case ArticleEncoding::kUtf8:
      return CharsetCode::kUtf8;
    case ArticleEncoding::kUnicode:
      return CharsetCode::kUtf16Le;
    default:
      return CharsetCode::kAnsi;
  }
}

std::string CutToBytes(std::string text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

bool FlushFileSystem(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::syncfs(fd) == 0;
  ::close(fd);
  return ok;
}

class Batch {
 public:
  Batch(const std::filesystem::path& output_dir, ArticleProcessor& processor,
        ArticleFileReport& report)
      : output_dir_(output_dir), processor_(processor), report_(report) {}

  void Process(const std::filesystem::path& input) {
    const std::optional<std::string> bytes = ReadFileBytes(input);
    if (!bytes) {
      report_.unreadable.push_back(input);
      return;
    }
    std::string title = PathToUtf8(input.stem());
    std::string body = DecodeBytes(*bytes, CodeOf(processor_.settings().encoding)).text;
    processor_.Process(title, body);
    const std::string extension = PathToUtf8(input.extension());
    const std::string out = ToAnsiBytes(body);
    if (BatchFileName(title).empty()) title = PathToUtf8(input.stem());
    const std::string name = ArticleFileName(title, extension);
    std::filesystem::path target = output_dir_ / PathFromUtf8(name);
    if (SameFile(target, input)) {
      // The article keeps its name: replaced whole, never emptied.
      if (ReplaceFileAtomically(target, out, FlushToDisk::kYes)) {
        ++report_.processed;
      } else {
        report_.unwritten.push_back(input);
      }
      return;
    }
    for (int number = 2;; ++number) {
      const NewFileOutcome outcome = WriteNewFile(target, out, FlushToDisk::kNo);
      if (outcome == NewFileOutcome::kWritten) break;
      if (outcome == NewFileOutcome::kNameTaken && ReadFileBytes(target) == out) break;
      if (outcome == NewFileOutcome::kFailed || number > 9999) {
        report_.unwritten.push_back(input);
        return;
      }
      const std::string numbered = " (" + std::to_string(number) + ")";
      target = output_dir_ / PathFromUtf8(ArticleFileName(
                                 CutToBytes(BatchFileName(title),
                                            kLongestName - extension.size() - numbered.size()) +
                                     numbered,
                                 extension));
      if (number == 2) report_.renamed.push_back(target);
      else report_.renamed.back() = target;
    }
    pending_.push_back(input);
    if (pending_.size() >= kGroupFiles) Flush();
  }

  // Makes the written articles safe on disk, then removes their inputs.
  void Flush() {
    if (pending_.empty()) return;
    if (!FlushFileSystem(output_dir_)) {
      // Both copies stay; the article is not lost.
      for (const auto& input : pending_) report_.unwritten.push_back(input);
      pending_.clear();
      return;
    }
    for (const auto& input : pending_) {
      std::error_code error;
      std::filesystem::remove(input, error);
      ++report_.processed;
    }
    pending_.clear();
  }

 private:
  const std::filesystem::path& output_dir_;
  ArticleProcessor& processor_;
  ArticleFileReport& report_;
  std::vector<std::filesystem::path> pending_;
};

}  // namespace

std::string ArticleFileName(std::string_view title, std::string_view extension) {
  std::string stem = BatchFileName(title);
  if (stem.empty()) stem = "_";
  const std::size_t room =
      extension.size() < kLongestName ? kLongestName - extension.size() : std::size_t{1};
  return CutToBytes(std::move(stem), room) + std::string(extension);
}

ArticleFileReport ProcessArticleFiles(const std::vector<std::filesystem::path>& files,
                                      const std::filesystem::path& output_dir,
                                      ArticleProcessor& processor, StopFlag& stop,
                                      const std::function<void(std::size_t)>& on_file) {
  ArticleFileReport report;
  Batch batch(output_dir, processor, report);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (stop.IsSet()) {
      report.stopped = true;
      break;
    }
    if (on_file) on_file(i + 1);
    batch.Process(files[i]);
  }
  batch.Flush();
  return report;
}

std::vector<std::filesystem::path> ArticleFolderFiles(const std::filesystem::path& folder,
                                                      std::string_view filter) {
  return ListMatchingFiles(folder, filter.empty() ? std::string_view("*.txt") : filter);
}

}  // namespace brenvo

/*
 * Runs an ArticleProcessor over a list of text files, writing each processed article into the
 * output folder under a name made from its processed title and then removing the input.
 * ProcessArticleFiles feeds the files one by one to a Batch; Batch::Process reads, processes,
 * re-encodes like the input and writes, then queues the input, and Flush syncs the output's file
 * system once per group of up to 128 before deleting the queued inputs. An article whose name is
 * its own input is written back in place at once. Every outcome lands in the caller's
 * ArticleFileReport.
 */
#include "article_tools/article_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include "article_tools/article_processor.h"
#include "core/atomic_file.h"
#include "core/file_filter.h"
#include "core/file_io.h"
#include "encoding/text_file.h"

namespace brenvo {
namespace {

// Outputs are flushed in groups: one flush of the file system for many files, and no input
// is removed before the flush that made its article safe.
constexpr std::size_t kGroupFiles = 128;
// Byte limit for one file name, extension and " (N)" suffix included.
constexpr std::size_t kLongestName = 255;

// Any setting other than kUtf8 and kUnicode reads as kAnsi.
TextFileEncoding ChoiceOf(ArticleEncoding encoding) {
  switch (encoding) {
    case ArticleEncoding::kUtf8:
      return TextFileEncoding::kUtf8;
    case ArticleEncoding::kUnicode:
      return TextFileEncoding::kUtf16Le;
    default:
      return TextFileEncoding::kAnsi;
  }
}

// Steps back over UTF-8 continuation bytes so the cut falls on a character start: "ab中" cut to 3
// bytes finds a continuation byte at 3 and the lead byte at 2, giving "ab".
std::string CutToBytes(std::string text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// Any error, such as a target that does not exist yet, counts as a different file.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

// One syncfs on the folder flushes its whole file system, covering every file of the group; false
// when the open or the sync fails.
bool FlushFileSystem(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::syncfs(fd) == 0;
  ::close(fd);
  return ok;
}

// Holds references to the caller's folder, processor and report; pending_ lists inputs whose
// articles are written but not yet flushed, so none of them is deleted yet.
class Batch {
 public:
  Batch(const std::filesystem::path& output_dir, ArticleProcessor& processor,
        ArticleFileReport& report)
      : output_dir_(output_dir), processor_(processor), report_(report) {}

  void Process(const std::filesystem::path& input) {
    Result<TextFileContent> content = ReadTextFile(input, ChoiceOf(processor_.settings().encoding));
    if (!content) {
      report_.unreadable.push_back({input, content.error().message});
      return;
    }
    std::string title = PathToUtf8(input.stem());
    std::string body = std::move(content->text);
    processor_.Process(title, body);
    const std::string extension = PathToUtf8(input.extension());
    // The article stays in the encoding (and with the mark) its file had.
    const std::string out = EncodeLike(body, *content);
    // A title that BatchFileName reduces to nothing falls back to the input's stem, as in "新闻.txt"
    // giving "新闻".
    if (BatchFileName(title).empty()) title = PathToUtf8(input.stem());
    const std::string name = ArticleFileName(title, extension);
    std::filesystem::path target = output_dir_ / PathFromUtf8(name);
    // Here the input cannot be deleted, so it is flushed now and counted at once instead of being
    // queued.
    if (SameFile(target, input)) {
      // The article keeps its name: replaced whole, never emptied.
      if (const auto failure = WriteFileBack(target, out, FlushToDisk::kYes)) {
        Unwritten(input, failure->reason, failure->ends_run);
      } else {
        ++report_.processed;
      }
      return;
    }
    // Writes are not flushed one by one; Flush later covers the group. A taken name whose file
    // already holds these exact bytes counts as written instead of making a numbered copy.
    for (int number = 2;; ++number) {
      int why = 0;
      const NewFileOutcome outcome = WriteNewFile(target, out, FlushToDisk::kNo, &why);
      if (outcome == NewFileOutcome::kWritten) break;
      if (outcome == NewFileOutcome::kNameTaken && ReadFileBytes(target) == out) break;
      if (outcome == NewFileOutcome::kFailed || number > 9999) {
        if (outcome == NewFileOutcome::kFailed && why != 0) {
          Unwritten(input, WriteErrorText(why), ErrorEndsRun(why));
        } else {
          Unwritten(input, "无法写入", false);
        }
        return;
      }
      // The title is cut so stem, number and extension fit: ".txt" and " (2)" leave 255 − 4 − 4 =
      // 247 bytes.
      const std::string numbered = " (" + std::to_string(number) + ")";
      target = output_dir_ / PathFromUtf8(ArticleFileName(
                                 CutToBytes(BatchFileName(title),
                                            kLongestName - extension.size() - numbered.size()) +
                                     numbered,
                                 extension));
      // One entry per input: the first renaming appends, later numbers overwrite it, so it ends on
      // the last name tried.
      if (number == 2) report_.renamed.push_back(target);
      else report_.renamed.back() = target;
    }
    pending_.push_back(input);
    if (pending_.size() >= kGroupFiles) Flush();
  }

  // Makes the written articles safe on disk, then removes their inputs.
  void Flush() {
    if (pending_.empty()) return;
    errno = 0;
    // Cleared so a failure that sets no errno gives the generic reason.
    if (!FlushFileSystem(output_dir_)) {
      const int why = errno;
      // Both copies stay; the article is not lost.
      for (const auto& input : pending_) {
        Unwritten(input, why != 0 ? WriteErrorText(why) : std::string("无法写入"),
                  ErrorEndsRun(why));
      }
      pending_.clear();
      return;
    }
    // Removal errors are ignored; the article counts as processed even if its input remains.
    for (const auto& input : pending_) {
      std::error_code error;
      std::filesystem::remove(input, error);
      ++report_.processed;
    }
    pending_.clear();
  }

 private:
  // Only the first reason that ends the run is kept in ended_by.
  void Unwritten(const std::filesystem::path& input, std::string reason, bool ends_run) {
    if (ends_run && report_.ended_by.empty()) report_.ended_by = reason;
    report_.unwritten.push_back({input, std::move(reason)});
  }

  const std::filesystem::path& output_dir_;
  ArticleProcessor& processor_;
  ArticleFileReport& report_;
  std::vector<std::filesystem::path> pending_;
};

}  // namespace

// An empty stem becomes "_"; ".txt" leaves 251 bytes for the stem, and an extension of 255 bytes
// or more leaves 1.
std::string ArticleFileName(std::string_view title, std::string_view extension) {
  std::string stem = BatchFileName(title);
  if (stem.empty()) stem = "_";
  const std::size_t room =
      extension.size() < kLongestName ? kLongestName - extension.size() : std::size_t{1};
  return CutToBytes(std::move(stem), room) + std::string(extension);
}

// The stop flag is checked before each file; after a stop or an early end the final Flush still
// settles the last partial group.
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
    if (!report.ended_by.empty()) break;  // a full disk fails every file after
  }
  batch.Flush();
  return report;
}

std::vector<std::filesystem::path> ArticleFolderFiles(const std::filesystem::path& folder,
                                                      std::string_view filter) {
  return ListMatchingFiles(folder, filter.empty() ? std::string_view("*.txt") : filter);
}

}  // namespace brenvo

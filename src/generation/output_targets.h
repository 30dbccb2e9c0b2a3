#ifndef BRENVO_GENERATION_OUTPUT_TARGETS_H_
#define BRENVO_GENERATION_OUTPUT_TARGETS_H_

// Where a generation run puts its articles: a directory of article files (optionally one
// numbered subdirectory per pass), one accumulating text file, Access databases (one, or
// several in turn), or an incrementing site group of paths. Every file is written in the
// system code page without a byte-order mark. A write counts only once its bytes are on
// disk; a failure is never reported as written and never leaves a partial article behind.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "generation/generation_settings.h"
#include "core/file_io.h"  // WriteErrorText
#include "core/random.h"

namespace brenvo {

// Where targets send what the window shows: message boxes and the completed path.
class TargetMessages {
 public:
  virtual ~TargetMessages() = default;
  // A message box in the window; a line on stderr on the command line.
  virtual void Message(std::string_view text) = 0;
  // The path box now shows `path` (a directory path completed with the default file name).
  virtual void CompletedPath(std::string_view path) { (void)path; }
};

// --- Paths ---

// The native path of a path typed in Windows form: "\" separates directories, and a drive
// ("C:") or "~" at the start stands for the user's home, so "C:\原创文章\" becomes
// "<home>/原创文章/". Native paths come back unchanged.
std::string NativePathText(std::string_view typed, std::string_view user_home);
// The user's home from $HOME ("/" when unset).
std::string UserHomeText();
// Whether the path names a directory: it ends with a separator ("/" or "\").
bool EndsWithSeparator(std::string_view path);

// Creates every missing directory along a native path: each text before a "/" is a
// directory; the part after the last "/" is not created. False as soon as one level can
// neither be found as a directory nor created.
bool EnsureDirectories(std::string_view native_path);

// The file name of an article: title + suffix + "." + extension, made safe to use as one
// name in a directory: separators and the characters Windows refuses are replaced by their
// full-width forms, control characters are dropped, a name of dots alone has its dots
// replaced, and the title is cut at a character boundary so that the name fits the 255
// bytes a file system allows. Nothing when even an empty title would not fit.
std::optional<std::string> ArticleFileName(std::string_view title, std::string_view suffix,
                                           std::string_view extension);

enum class FileWriteResult { kWritten, kExists, kFailed };
// Writes the whole file (one file of SmallFileWriter, on the calling thread). `create_new`
// refuses an existing name (kExists) atomically. Else a new name is created, and an existing
// file is replaced whole. A new name never shows part of the bytes, an existing file keeps
// its old content when the write fails or is killed (and a file that may not be written is
// not replaced). A failure leaves nothing partial behind; `*error`, when given, is then its
// errno.
FileWriteResult WriteWholeFile(const std::filesystem::path& path, std::string_view bytes,
                               bool create_new, int* error = nullptr);

// The site group counter: decimal, or bijective base 26 in capitals (1 = "A", 27 = "AA").
std::string SiteGroupCounter(std::int64_t n, bool letters);

// --- Targets ---

struct WriteOutcome {
  bool written = false;
  // Articles counted as written earlier that turned out lost (a buffered write failed).
  std::int64_t lost = 0;
};

class OutputTarget {
 public:
  virtual ~OutputTarget() = default;

  // Before the loop. False ends the run with an error (the message has been shown).
  virtual bool Open(TargetMessages& messages) = 0;
  virtual std::int64_t PassCount() const { return 1; }
  // Begins pass `pass` (from 1). False skips the pass.
  virtual bool BeginPass(std::int64_t pass, TargetMessages& messages) {
    (void)pass;
    (void)messages;
    return true;
  }
  // Whether the run's count starts again at 0 with each pass (several databases).
  virtual bool ResetsCountPerPass() const { return false; }
  // What the progress text adds after the count: "(" + database + ")" with several
  // databases.
  virtual std::string PassLabel() const { return {}; }
  // Whether articles need a title (directory and Access).
  virtual bool NeedsTitle() const = 0;
  // Whether Write takes the article already in the system code page (GB18030 bytes)
  // rather than as text: targets that write it as it is and need no title.
  virtual bool TakesAnsiArticles() const { return false; }
  // A target that collects articles in a buffer of its own (taking them in the system code
  // page, without a title) lets the run expand each article straight into it: the run
  // appends the article to *ArticleBuffer() and then calls CommitArticle. Null (the
  // default): the run hands every article to Write.
  virtual std::string* ArticleBuffer() { return nullptr; }
  // The article appended to the buffer since the last commit is complete.
  virtual WriteOutcome CommitArticle() { return {}; }
  // One article; `written_so_far` is the run's count before it.
  virtual WriteOutcome Write(std::string_view article, std::string_view title,
                             std::int64_t written_so_far, TargetMessages& messages) = 0;
  // After a pass and after the loop: what is still buffered is committed; returns the
  // number of articles counted as written that were lost.
  virtual std::int64_t EndPass() { return 0; }
  virtual std::int64_t Close() { return 0; }
  // Articles counted as written earlier that were skipped after all (their name turned out
  // taken under "跳过该篇生成"), since the last call.
  virtual std::int64_t TakeLateSkips() { return 0; }

  // Writes that failed (not counted), for the summary, and why the first of them failed:
  // the file or database and the reason ("/out/标题.htm：没有写入权限").
  std::int64_t failed_writes() const { return failed_writes_; }
  const std::string& first_failure() const { return first_failure_; }

 protected:
  void NoteFailedWrites(std::int64_t count, std::string_view reason) {
    if (count <= 0) return;
    failed_writes_ += count;
    if (first_failure_.empty()) first_failure_ = reason;
  }

 private:
  std::int64_t failed_writes_ = 0;
  std::string first_failure_;
};

// The target the settings choose. `user_home` stands in for a drive or "~" in the paths.
std::unique_ptr<OutputTarget> MakeOutputTarget(const GenerationSettings& settings,
                                               std::string_view user_home, Random& random);

// The description of an Access record: the article without markup tags, cut to a random
// length of 70 to 90 characters.
std::string ArticleDescription(std::string_view article, Random& random);

}  // namespace brenvo

#endif  // BRENVO_GENERATION_OUTPUT_TARGETS_H_

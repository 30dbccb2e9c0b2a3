/*
 * Writes finished articles to one of four targets (a directory of article files, one accumulating
 * file, Access databases, or an incrementing site group), along with the path, file-name and write
 * helpers they share. MakeOutputTarget picks the target class from the settings. Each target keeps
 * state between Open, BeginPass, Write (or ArticleBuffer followed by CommitArticle), EndPass and
 * Close. Typed paths pass through NativePathText and EnsureDirectories before any file is made,
 * and WriteWholeFile returns an errno that WriteErrorText turns into words. Every target reports
 * lost articles through NoteFailedWrites and also through the lost counts its methods return.
 */
#include "generation/output_targets.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "composition/generated_values.h"
#include "core/atomic_file.h"
#include "core/file_io.h"
#include "core/shuffle_bag.h"
#include "core/split_text.h"
#include "encoding/text_encoding.h"
#include "mdb/access_table.h"
#include "mdb/mdb_database.h"
#include "regex/regex_object.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;

// The longest name one directory entry may have, in bytes; ArticleFileName cuts the title so the
// whole name fits within it.
constexpr std::size_t kMaxNameBytes = 255;
constexpr std::string_view kDefaultFileStem = "文章库.";
constexpr std::string_view kDefaultDatabase = "文章库.mdb";
constexpr std::string_view kDirectoryFailed = "创建目录失败！";

// Both slashes count, so typed Windows paths are recognised too.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The name part safe for one directory entry.
std::string SafeNamePart(std::string_view text) {
  // FileNameSafe runs first, then every control byte (below 0x20, and 0x7F) is dropped so no name
  // carries a newline or tab; bytes from 0x80 up, the parts of UTF-8 sequences, pass through.
  std::string out;
  for (const char c : FileNameSafe(text)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) continue;
    out += c;
  }
  return out;
}

// `text` cut to at most `bytes` bytes without splitting a UTF-8 sequence.
std::string CutToBytes(std::string text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

bool OnlyDots(std::string_view text) {
  // True for ".", ".." and longer runs of dots; false for an empty string.
  return !text.empty() && text.find_first_not_of('.') == std::string_view::npos;
}

std::string WithTrailingSeparator(std::string path) {
  // Guarantees exactly one trailing separator when none is there, so a file or subdirectory name
  // can be appended directly.
  if (!EndsWithSeparator(path)) path += '/';
  return path;
}

// What a failed write reports: the file and the reason.
std::string FailureText(std::string_view file, int error) {
  // The file, a full-width colon and the reason, the form RunResult::first_failure shows.
  std::string text(file);
  text += "：";
  text += WriteErrorText(error);
  return text;
}

// --- Directory of article files ---

class DirectoryTarget : public OutputTarget {
 public:
  DirectoryTarget(const GenerationSettings& settings, std::string_view user_home)
      : settings_(settings), user_home_(user_home) {}

  bool Open(TargetMessages& messages) override {
    base_ = WithTrailingSeparator(NativePathText(settings_.path, user_home_));
    // An empty path box would otherwise mean the root directory.
    const bool blank = settings_.path.find_first_not_of(' ') == std::string::npos;
    // A blank box and a directory that cannot be made both fail Open, so no article is attempted.
    if (blank || !EnsureDirectories(base_)) {
      messages.Message(kDirectoryFailed);
      return false;
    }
    directory_ = base_;
    // A directory count of 0 or less falls back to one pass written straight into base_.
    subdirectories_ = settings_.subdirectories && settings_.directory_count > 0;
    return true;
  }

  std::int64_t PassCount() const override {
    return subdirectories_ ? settings_.directory_count : 1;
  }

  bool BeginPass(std::int64_t pass, TargetMessages&) override {
    if (!subdirectories_) return true;
    // Pass 3 writes into "<base>3/"; a subdirectory that cannot be made fails BeginPass.
    directory_ = base_ + std::to_string(pass) + "/";
    return EnsureDirectories(directory_);
  }

  bool NeedsTitle() const override { return true; }

  WriteOutcome Write(std::string_view article, std::string_view title, std::int64_t,
                     TargetMessages&) override {
    // The article is converted to the system code page here, unlike the single-file and site-group
    // targets, which declare TakesAnsiArticles.
    const std::string bytes = ToAnsiBytes(article);
    FileWriteResult result = FileWriteResult::kFailed;
    switch (settings_.duplicates) {
      case DuplicateRule::kOverwrite:
      case DuplicateRule::kSkip:
        // kSkip asks for a new file only: an existing name comes back as kExists, and the article
        // is dropped with an empty outcome that counts as skipped, not failed. kOverwrite lets
        // WriteWholeFile replace the old file.
        result = WriteNamed(title, "", bytes, settings_.duplicates == DuplicateRule::kSkip);
        if (result == FileWriteResult::kExists) return {};
        break;
      case DuplicateRule::kRename:
        result = WriteRenamed(title, bytes);
        break;
    }
    // Any other result counts as one failed write, reported with the last name tried and its
    // errno.
    if (result != FileWriteResult::kWritten) {
      NoteFailedWrites(1, FailureText(tried_, error_));
      return {};
    }
    return {.written = true};
  }

 private:
  // Sets tried_ and, on failure, error_.
  FileWriteResult WriteNamed(std::string_view title, std::string_view suffix,
                             const std::string& bytes, bool create_new) {
    const auto name = ArticleFileName(title, suffix, settings_.extension);
    // A title that cannot make a valid name still sets tried_, so the failure text shows it.
    // ENAMETOOLONG is reported for every name ArticleFileName refuses, including one made of dots
    // only.
    if (!name) {
      tried_ = directory_ + std::string(title);
      error_ = ENAMETOOLONG;
      return FileWriteResult::kFailed;
    }
    tried_ = directory_ + *name;
    return WriteWholeFile(PathFromUtf8(tried_), bytes, create_new, &error_);
  }

  // The title, else the title followed by 1, 2, 3, ...: the first name that is free. The
  // numbers already taken in this run are remembered so that a title repeated many times
  // does not test every earlier number again.
  FileWriteResult WriteRenamed(std::string_view title, const std::string& bytes) {
    // The key joins the directory and the title with a NUL byte, so the same title in two
    // subdirectories keeps separate counters.
    std::string key = directory_;
    key += '\0';
    key += title;
    // Clearing the whole map past 4096 keys caps its memory; after a clear, a title's search
    // starts again from the bare title.
    if (next_number_.size() > 4096) next_number_.clear();
    std::int64_t n = 0;
    if (const auto it = next_number_.find(key); it != next_number_.end()) n = it->second;
    // Example: title "A" written twice. The first write uses n=0, writes A.htm and stores 1. The
    // second starts at 1 and writes A1.htm, storing 2. If A1.htm already existed, kExists moves on
    // to A2.
    for (;; ++n) {
      const FileWriteResult result =
          WriteNamed(title, n == 0 ? std::string() : std::to_string(n), bytes, true);
      if (result == FileWriteResult::kExists) continue;
      // Only a successful write advances the counter; a failure returns at once without trying
      // more numbers.
      if (result == FileWriteResult::kWritten) next_number_[key] = n + 1;
      return result;
    }
  }

  const GenerationSettings& settings_;
  std::string user_home_;
  std::string base_;
  std::string directory_;
  bool subdirectories_ = false;
  std::unordered_map<std::string, std::int64_t> next_number_;
  std::string tried_;  // the file the last write went to
  int error_ = 0;
};

// --- One accumulating file ---

// Articles arrive already in the system code page and are collected in chunks of 128 KB; a
// writer thread of its own writes each chunk while the run expands the next articles, so
// expansion and writing overlap on two cores. Small chunks stay in the processor's cache
// between the two threads (1 MB chunks made the whole run about a third slower). A chunk that fails
// is cut off the file again, so the file holds whole articles only, and its articles are answered
// as lost.
class SingleFileTarget : public OutputTarget {
 public:
  // Chunk size in bytes; Hand is called once a chunk reaches it, so a chunk overshoots by at most
  // one article plus its CR LF.
  static constexpr std::size_t kChunkBytes = 1 << 17;
  // At most four chunks wait for the writer; Hand blocks beyond that, which bounds the memory
  // held.
  static constexpr std::size_t kChunksQueued = 4;

  SingleFileTarget(const GenerationSettings& settings, std::string_view user_home)
      : settings_(settings), user_home_(user_home) {}
  // Close drains, joins the writer thread and closes the file, so destroying the target never
  // leaves the thread running.
  ~SingleFileTarget() override { Close(); }

  bool Open(TargetMessages& messages) override {
    std::string typed = settings_.path;
    // A path ending in a separator names a directory. The default file name is added, and the
    // completed path is sent back through the messages.
    if (EndsWithSeparator(typed)) {
      typed += std::string(kDefaultFileStem) + settings_.extension;
      messages.CompletedPath(typed);
    }
    const std::string native = NativePathText(typed, user_home_);
    // A directory failure is reported but does not end Open; the fopen below decides.
    if (!EnsureDirectories(native)) messages.Message(kDirectoryFailed);
    path_ = PathFromUtf8(native);
    // "wb" truncates an existing file, so each run starts the file afresh.
    file_ = std::fopen(path_.c_str(), "wb");
    if (file_ == nullptr) {
      messages.Message("打开文件失败：" + typed);
      return false;
    }
    std::setvbuf(file_, nullptr, _IONBF, 0);  // chunks are written whole
    // The writer thread starts only once the file is open, and it runs until Close sets closing_.
    writer_ = std::thread([this] { WriteChunks(); });
    return true;
  }

  bool NeedsTitle() const override { return false; }
  bool TakesAnsiArticles() const override { return true; }

  WriteOutcome Write(std::string_view article, std::string_view, std::int64_t,
                     TargetMessages&) override {
    // After Close, or when Open failed, articles are dropped with an empty outcome.
    if (file_ == nullptr) return {};
    chunk_.bytes += article;
    return CommitArticle();
  }

  // Lets the caller expand an article straight into the open chunk; CommitArticle must then end
  // it. Returns null once the file is closed.
  std::string* ArticleBuffer() override { return file_ == nullptr ? nullptr : &chunk_.bytes; }

  WriteOutcome CommitArticle() override {
    // Each article is followed by CR LF and counted, so a failed chunk's articles can be reported
    // as lost.
    chunk_.bytes += "\r\n";
    ++chunk_.articles;
    if (chunk_.bytes.size() >= kChunkBytes) Hand(false);
    // lost counts articles of earlier chunks the writer failed on since the last report, not this
    // article, which is still only queued.
    return {.written = true, .lost = TakeLost()};
  }

  std::int64_t EndPass() override {
    // Draining makes sure every article of the pass is on disk or counted lost before the lost
    // count is returned.
    Hand(true);
    return TakeLost();
  }

  std::int64_t Close() override {
    if (file_ == nullptr) return 0;
    // The order matters: drain the last chunk, set closing_ under the lock, wake the writer, join
    // it, and only then close the FILE it writes to.
    Hand(true);
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    changed_.notify_all();
    writer_.join();
    std::fclose(file_);
    file_ = nullptr;
    return TakeLost();
  }

 private:
  struct Chunk {
    std::string bytes;  // in the system code page
    std::int64_t articles = 0;
  };

  // Queues the collected chunk (waiting while the queue is full); with `drain`, also waits
  // until every queued chunk is on disk.
  void Hand(bool drain) {
    std::unique_lock lock(mutex_);
    // An empty chunk is never queued, so Hand(true) with nothing collected only waits for the
    // writer.
    if (chunk_.articles > 0) {
      changed_.wait(lock, [this] { return queue_.size() < kChunksQueued; });
      queue_.push_back(std::move(chunk_));
      chunk_ = Chunk{};
      // A buffer the writer is done with is used again: a fresh megabyte every time would
      // cost more in page faults than the articles cost to expand.
      if (!spare_.empty()) {
        chunk_.bytes = std::move(spare_.back());
        spare_.pop_back();
      } else {
        chunk_.bytes.reserve(kChunkBytes + kChunkBytes / 4);
      }
      changed_.notify_all();
    }
    // busy_ covers a chunk the writer has taken off the queue but not finished; waiting for an
    // empty queue alone would return too early.
    if (drain) changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
  }

  void WriteChunks() {
    std::unique_lock lock(mutex_);
    for (;;) {
      // The writer leaves only when closing_ is set and the queue is empty, so every chunk queued
      // before Close is still written.
      changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
      if (queue_.empty()) return;
      Chunk chunk = std::move(queue_.front());
      queue_.pop_front();
      // busy_ is set before unlocking so a drain sees the chunk in flight; the mutex stays
      // released during fwrite so the run can keep queuing.
      busy_ = true;
      changed_.notify_all();
      lock.unlock();
      std::string& bytes = chunk.bytes;
      // A chunk counts as good only if all its bytes were written and flushed; good_size_ then
      // marks the end of the last whole chunk.
      const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size() &&
                      std::fflush(file_) == 0;
      if (ok) {
        good_size_ += bytes.size();
      } else {
        // errno is saved before other calls change it. The file is cut back to good_size_ and the
        // position moved there, so the next chunk follows the last whole article. The chunk's
        // articles go to lost_, and only the first failure's text is kept.
        const int error = errno;
        std::clearerr(file_);
        std::error_code ec;
        fs::resize_file(path_, good_size_, ec);
        std::fseek(file_, static_cast<long>(good_size_), SEEK_SET);
        lost_.fetch_add(chunk.articles);
        std::lock_guard failure_lock(failure_mutex_);
        if (writer_failure_.empty()) writer_failure_ = FailureText(PathToUtf8(path_), error);
      }
      bytes.clear();
      lock.lock();
      // At most kChunksQueued cleared buffers are kept for reuse; any more are freed.
      if (spare_.size() < kChunksQueued) spare_.push_back(std::move(bytes));
      busy_ = false;
      changed_.notify_all();
    }
  }

  std::int64_t TakeLost() {
    // exchange reports each lost article exactly once, whichever method takes it first.
    const std::int64_t lost = lost_.exchange(0);
    if (lost > 0) {
      std::lock_guard lock(failure_mutex_);
      NoteFailedWrites(lost, writer_failure_);
    }
    return lost;
  }

  const GenerationSettings& settings_;
  std::string user_home_;
  fs::path path_;
  std::FILE* file_ = nullptr;
  Chunk chunk_;

  std::thread writer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Chunk> queue_;
  std::vector<std::string> spare_;  // buffers of written chunks, cleared, for the next ones
  bool busy_ = false;
  bool closing_ = false;
  std::uintmax_t good_size_ = 0;  // written by the writer only
  std::atomic<std::int64_t> lost_{0};
  std::mutex failure_mutex_;
  std::string writer_failure_;  // why the writer's first chunk that failed did
};

// --- Access databases ---

class AccessTarget : public OutputTarget {
 public:
  AccessTarget(const GenerationSettings& settings, std::string_view user_home, Random& random)
      : settings_(settings), access_(settings.access), user_home_(user_home), random_(random) {
    // Tags are removed with a lazy match, so "<a>x<b>" keeps x.
    markup_.Create("<.*?>");
    // Custom values are used only with an existing database; otherwise the list stays empty and
    // custom_column_ becomes 0.
    if (access_.existing_database) custom_values_ = SplitText(access_.custom_values, "|");
  }
  ~AccessTarget() override { Close(); }

  bool Open(TargetMessages& messages) override {
    std::string typed = settings_.path;
    if (EndsWithSeparator(typed)) {
      typed += kDefaultDatabase;
      messages.CompletedPath(typed);
    }
    if (access_.several_databases) {
      // With several databases and a non-empty list, no database is opened yet: BeginPass opens
      // one per pass. An empty list falls back to the typed path.
      databases_ = SplitText(access_.database_list, kCrLf);
      if (!databases_.empty()) return true;
    }
    return OpenDatabase(typed, messages);
  }

  std::int64_t PassCount() const override {
    return databases_.empty() ? 1 : static_cast<std::int64_t>(databases_.size());
  }

  bool BeginPass(std::int64_t pass, TargetMessages& messages) override {
    if (databases_.empty()) return true;
    // Close commits the previous database's pending rows before the next database is opened.
    Close();
    // Passes are numbered from 1, so pass 1 opens the first line of the list.
    const std::string& database = databases_[static_cast<std::size_t>(pass - 1)];
    label_ = "(" + database + ")";
    return OpenDatabase(database, messages);
  }

  bool ResetsCountPerPass() const override { return !databases_.empty(); }
  std::string PassLabel() const override { return databases_.empty() ? std::string() : label_; }
  bool NeedsTitle() const override { return true; }

  WriteOutcome Write(std::string_view article, std::string_view title, std::int64_t,
                     TargetMessages&) override {
    if (database_ == nullptr) return {};
    MdbRow row(column_count_);
    // Column numbers count from 1, and 0 or less leaves the value unwritten. Empty text is stored
    // as one space.
    auto set = [&row](std::int64_t column, std::string_view text) {
      if (column <= 0) return;
      row[static_cast<std::size_t>(column - 1)] =
          MdbValue::Text(text.empty() ? std::string(" ") : std::string(text));
    };
    if (access_.existing_database) {
      set(access_.title_column, title);
      set(access_.content_column, article);
      if (access_.random_column != 0) {
        set(access_.random_column, RandomAlnumText(9, false, false, true, true, random_));
      }
      if (access_.description_column > 0) {
        set(access_.description_column, ArticleDescriptionWith(article));
      }
      if (custom_column_ > 0) {
        // custom_column_ is positive only when custom values exist, so n is at least 1 here;
        // Draw's result in 1..n is turned into an index.
        const auto n = static_cast<std::int64_t>(custom_values_.size());
        set(custom_column_,
            custom_values_[static_cast<std::size_t>(custom_bag_.Draw(1, n, random_) - 1)]);
      }
    } else {
      set(2, title);
      set(3, article);
      set(4, ArticleDescriptionWith(article));
    }
    // Rows collect in pending_ until the pacer says a commit is due; the lost count of that commit
    // covers the whole batch.
    pacer_.Added(CommitPacer::RowBytes(row));
    pending_.push_back(std::move(row));
    WriteOutcome outcome{.written = true};
    if (pacer_.Due()) outcome.lost = Commit();
    return outcome;
  }

  std::int64_t EndPass() override { return Commit(); }

  std::int64_t Close() override {
    // Pending rows are committed before the database is dropped, so nothing queued is lost
    // silently.
    const std::int64_t lost = Commit();
    database_.reset();
    return lost;
  }

 private:
  bool OpenDatabase(const std::string& typed, TargetMessages& messages) {
    const std::string native = NativePathText(typed, user_home_);
    if (!EnsureDirectories(native)) {
      messages.Message(kDirectoryFailed);
      return false;
    }
    const fs::path path = PathFromUtf8(native);
    std::string error;
    // Custom format needs a file that already exists; otherwise a database with the built-in table
    // is created at the path before it is opened.
    if (access_.existing_database) {
      if (!IsExistingFile(path)) {
        messages.Message(
            typed +
            "\r\n\r\n当前设置：生成到 Access 数据库\r\n\r\n由于你设定了【自定 Access "
            "格式】，因此你需要提供一个【必须存在】的mdb数据库。并确保自定义的字段与目标数据库对应"
            "！"
            "\r\n\r\n你也可以选择去掉【自定 Access 格式】，这样程序将默认生成数据库！");
        return false;
      }
    } else if (!MdbDatabase::CreateBuiltIn(path, &error)) {
      messages.Message("创建表失败！");
      return false;
    }
    auto database = MdbDatabase::Open(path, true, &error);
    if (database == nullptr) {
      messages.Message("打开 Access 数据库失败！\r\n" + error);
      return false;
    }
    table_ = access_.existing_database ? access_.table : std::string(kBuiltInTableName);
    const MdbTable* table = database->FindTable(table_);
    std::string why;
    if (table == nullptr) {
      messages.Message("打开表失败：" + table_);
      return false;
    }
    // database_ is set only after every check passes. On any failure it stays empty, and Write
    // then drops articles.
    if (!database->CanAppend(*table, &why) || !ColumnsFit(*table, &why)) {
      messages.Message("打开表失败：" + table_ + "\r\n" + why);
      return false;
    }
    column_count_ = table->columns.size();
    database_ = std::move(database);
    database_path_ = native;
    return true;
  }

  // The column numbers of an existing table must name columns that take a value.
  bool ColumnsFit(const MdbTable& table, std::string* why) {
    // custom_column_ is settled here, before the checks, so a custom column is checked and used
    // only when custom values were given.
    custom_column_ = custom_values_.empty() ? 0 : access_.custom_column;
    if (!access_.existing_database) return true;
    const std::pair<std::string_view, std::int64_t> columns[] = {
        {"标题字段", access_.title_column},
        {"内容字段", access_.content_column},
        {"随机字段", access_.random_column},
        {"描述字段", access_.description_column},
        {"自定字段", custom_column_}};
    const auto count = static_cast<std::int64_t>(table.columns.size());
    for (const auto& [label, column] : columns) {
      if (column == 0) continue;
      // Example: in a table of 4 columns, a 描述字段 of 5 fails with a message naming the label, 5 and
      // 4. Numbers above 255 are refused whatever the table's size.
      if (column < 0 || column > 255 || column > count) {
        *why = std::string(label) + " " + std::to_string(column) + " 不是该表的列（该表共 " +
               std::to_string(count) + " 列）";
        return false;
      }
      // An AutoNumber column is filled by the database and is refused as a target.
      if (table.columns[static_cast<std::size_t>(column - 1)].IsAutoNumber()) {
        *why = std::string(label) + " " + std::to_string(column) + " 是自动编号列，不能写入";
        return false;
      }
    }
    return true;
  }

  // Writes the pending rows in one transaction, or in as few as leave out only the rows the
  // table refuses.
  std::int64_t Commit() {
    // The pacer restarts even when there is nothing to write.
    pacer_.Committed();
    if (pending_.empty() || database_ == nullptr) {
      pending_.clear();
      return 0;
    }
    std::string first_error;
    // The count of rows the table refused is the lost count; first_error gives the reason for the
    // first of them.
    const auto lost = static_cast<std::int64_t>(
        database_->AppendRowsLeavingOutRefused(table_, pending_, &first_error));
    NoteFailedWrites(lost, database_path_ + "：" + first_error);
    pending_.clear();
    return lost;
  }

  std::string ArticleDescriptionWith(std::string_view article) {
    // Strips tags, then keeps the first 70 to 90 characters, with the length drawn afresh for each
    // article.
    return LeftChars(markup_.Replace(article, ""), random_.IntBetween(70, 90));
  }

  const GenerationSettings& settings_;
  const AccessSettings& access_;
  std::string user_home_;
  Random& random_;
  RegexObject markup_;
  std::vector<std::string> custom_values_;
  ShuffleBag custom_bag_;
  std::int64_t custom_column_ = 0;
  std::vector<std::string> databases_;
  std::string label_;
  std::unique_ptr<MdbDatabase> database_;
  std::string database_path_;
  std::string table_;
  std::size_t column_count_ = 0;
  std::vector<MdbRow> pending_;
  CommitPacer pacer_;
};

// --- Incrementing site group ---

class SiteGroupTarget : public OutputTarget {
 public:
  SiteGroupTarget(const GenerationSettings& settings, std::string_view user_home)
      : settings_(settings), user_home_(user_home) {}

  bool Open(TargetMessages&) override { return true; }
  bool NeedsTitle() const override { return false; }
  bool TakesAnsiArticles() const override { return true; }

  WriteOutcome Write(std::string_view article, std::string_view, std::int64_t written_so_far,
                     TargetMessages& messages) override {
    // A start value below 1 counts from 1.
    const std::int64_t start =
        settings_.site_group.start_value < 1 ? 1 : settings_.site_group.start_value;
    // Example: with start 1, the third article (written_so_far 2) gets counter 3, or "C" with
    // letters. Every "*" in the path is replaced by the counter.
    const std::string counter =
        SiteGroupCounter(written_so_far + start, settings_.site_group.letters);
    const std::string native = NativePathText(ReplaceAll(settings_.path, "*", counter), user_home_);
    if (!EnsureDirectories(native)) {
      messages.Message(
          "创建递进文件路径失败！原因是目录不能被创建！请确认文件路径中插入了‘*"
          "’，并确保文件名合法！");
      NoteFailedWrites(1, native + "：目录不能被创建");
      return {};
    }
    int error = 0;
    // create_new is false, so a file already at the path is replaced.
    if (WriteWholeFile(PathFromUtf8(native), article, false, &error) != FileWriteResult::kWritten) {
      NoteFailedWrites(1, FailureText(native, error));
      return {};
    }
    return {.written = true};
  }

 private:
  const GenerationSettings& settings_;
  std::string user_home_;
};

}  // namespace

std::string NativePathText(std::string_view typed, std::string_view user_home) {
  // Backslashes become slashes first. A leading drive ("C:" alone or followed by a slash) or "~"
  // is replaced by user_home without its trailing slashes. Example: home "/home/u/" and
  // "C:\文章\a.htm" give "/home/u/文章/a.htm". Any other path only has its slashes changed.
  std::string path(typed);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  std::string_view rest;
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                     (path.size() == 2 || path[2] == '/');
  const bool tilde = path == "~" || path.starts_with("~/");
  if (!drive && !tilde) return path;
  // rest keeps its leading slash, so the home path and rest join with exactly one slash.
  rest = std::string_view(path).substr(drive ? 2 : 1);
  std::string home(user_home);
  while (!home.empty() && home.back() == '/') home.pop_back();
  if (rest.empty()) return home.empty() ? std::string("/") : home;
  return home + std::string(rest);
}

std::string UserHomeText() {
  const char* home = std::getenv("HOME");
  // An unset or empty HOME falls back to the root.
  return home != nullptr && *home != '\0' ? std::string(home) : std::string("/");
}

bool EndsWithSeparator(std::string_view path) { return !path.empty() && IsSeparator(path.back()); }

bool EnsureDirectories(std::string_view native_path) {
  // Makes each directory before the last '/', one level at a time. The part after the last '/' is
  // taken as a file name and never made. Example: "a/b/c.htm" creates a and a/b, and "a/b/"
  // creates both as well.
  std::size_t slash = 0;
  while ((slash = native_path.find('/', slash)) != std::string_view::npos) {
    const std::string_view directory = native_path.substr(0, slash);
    ++slash;
    if (directory.empty()) continue;  // the root
    const fs::path path = PathFromUtf8(directory);
    std::error_code ec;
    if (fs::is_directory(path, ec)) continue;
    // A create_directory that fails because someone else just made the directory still passes.
    if (!fs::create_directory(path, ec) && !fs::is_directory(path, ec)) return false;
  }
  return true;
}

std::optional<std::string> ArticleFileName(std::string_view title, std::string_view suffix,
                                           std::string_view extension) {
  // Title, suffix and extension are cleaned, and only the stem is cut, so the suffix and extension
  // survive. Example: a 300-byte title with suffix "2" and extension "htm" has a 5-byte tail and
  // keeps at most 250 bytes of the stem.
  std::string stem = SafeNamePart(title);
  const std::string tail = SafeNamePart(suffix) + "." + SafeNamePart(extension);
  // When the name would be dots only (title "." with an empty extension gives ".."), the stem's
  // dots become full-width dots.
  if (OnlyDots(stem + tail)) stem = ReplaceAll(stem, ".", "．");
  // A tail of 255 bytes or more leaves no room for any stem.
  if (tail.size() >= kMaxNameBytes) return std::nullopt;
  stem = CutToBytes(std::move(stem), kMaxNameBytes - tail.size());
  std::string name = stem + tail;
  if (OnlyDots(name)) return std::nullopt;  // "." or ".." would name a directory
  return name;
}

FileWriteResult WriteWholeFile(const fs::path& path, std::string_view bytes, bool create_new,
                               int* error) {
  int ignored = 0;
  // error may be null; the reason then goes to a local and is dropped.
  int& why = error != nullptr ? *error : ignored;
  // A new name is written in place: nothing is lost when that fails.
  std::FILE* file = std::fopen(path.c_str(), "wbx");
  if (file == nullptr) {
    why = errno;
    // Only EEXIST leads on; any other open error is final.
    if (why != EEXIST) return FileWriteResult::kFailed;
    if (create_new) return FileWriteResult::kExists;
    // An existing file: replaced whole, or kept as it was.
    if (::access(path.c_str(), W_OK) != 0) {
      why = errno;
      return FileWriteResult::kFailed;
    }
    if (!ReplaceFileAtomically(path, bytes, FlushToDisk::kNo)) {
      why = errno;
      return FileWriteResult::kFailed;
    }
    return FileWriteResult::kWritten;
  }
  // A new file that was only partly written, or failed to close, is removed so no half article
  // stays under the name; errno from fwrite or fclose becomes the reason.
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (!written) why = errno;
  if (std::fclose(file) != 0 && written) {
    written = false;
    why = errno;
  }
  if (!written) {
    std::error_code ec;
    fs::remove(path, ec);
    return FileWriteResult::kFailed;
  }
  return FileWriteResult::kWritten;
}

std::string WriteErrorText(int error) {
  // Common errno values get a worded reason; any other shows its number.
  switch (error) {
    case EACCES:
    case EPERM:
      return "没有写入权限";
    case EROFS:
      return "磁盘或目录只读";
    case ENOSPC:
      return "磁盘空间不足";
    case EDQUOT:
      return "超出磁盘配额";
    case EFBIG:
      return "文件超过大小上限";
    case ENAMETOOLONG:
      return "文件名太长";
    case EISDIR:
      return "已有同名的目录";
    case ENOENT:
    case ENOTDIR:
      return "目录不存在";
    case EIO:
      return "读写出错";
    default:
      return "系统错误 " + std::to_string(error);
  }
}

std::string SiteGroupCounter(std::int64_t n, bool letters) {
  // Letters count like spreadsheet columns: 1→A, 26→Z, 27→AA. Trace 27: n becomes 26, giving 'A'
  // and n=1; then n becomes 0, giving 'A'; the result is "AA". Zero, negative numbers and the
  // decimal mode give digits.
  if (!letters || n < 1) return std::to_string(n);
  std::string text;
  while (n > 0) {
    --n;
    text.insert(text.begin(), static_cast<char>('A' + n % 26));
    n /= 26;
  }
  return text;
}

std::unique_ptr<OutputTarget> MakeOutputTarget(const GenerationSettings& settings,
                                               std::string_view user_home, Random& random) {
  // Any kind not listed falls through to the directory target.
  switch (settings.target) {
    case OutputKind::kSingleFile:
      return std::make_unique<SingleFileTarget>(settings, user_home);
    case OutputKind::kAccess:
      return std::make_unique<AccessTarget>(settings, user_home, random);
    case OutputKind::kSiteGroup:
      return std::make_unique<SiteGroupTarget>(settings, user_home);
    case OutputKind::kDirectory:
      break;
  }
  return std::make_unique<DirectoryTarget>(settings, user_home);
}

std::string ArticleDescription(std::string_view article, Random& random) {
  // Builds its own regex on each call and otherwise works as AccessTarget's
  // ArticleDescriptionWith: tags removed, then 70 to 90 characters kept.
  RegexObject markup;
  markup.Create("<.*?>");
  return LeftChars(markup.Replace(article, ""), random.IntBetween(70, 90));
}

}  // namespace brenvo

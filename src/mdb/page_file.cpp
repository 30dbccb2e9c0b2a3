#include "mdb/page_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace brenvo {
namespace {

// Journals are written with the second form (its checksum taken a word at a time); the first
// (a checksum taken byte by byte) is still read, as a crash may have left one behind.
constexpr char kJournalMagic[8] = {'B', 'R', 'J', 'N', 'L', '0', '0', '2'};
constexpr char kByteJournalMagic[8] = {'B', 'R', 'J', 'N', 'L', '0', '0', '1'};

// Why a call failed, for the user.
std::string ErrnoText() {
  const int e = errno;
  switch (e) {
    case ENOSPC:
      return "磁盘空间不足";
    case EFBIG:
      return "文件超过大小上限";
    case EDQUOT:
      return "超出磁盘配额";
    case EACCES:
    case EPERM:
      return "没有权限";
    case EROFS:
      return "磁盘或目录只读";
    case ENOENT:
      return "文件不存在";
    case EIO:
      return "读写出错";
    default:
      return std::string("错误 ") + std::to_string(e) + "（" + std::strerror(e) + "）";
  }
}

bool WriteAll(int fd, const void* data, std::size_t size, off_t offset) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    ssize_t n = ::pwrite(fd, p, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

// Writes whole pages; a short write goes on page by page.
bool WriteVector(int fd, iovec* pages, std::size_t count, off_t offset) {
  ssize_t n = ::pwritev(fd, pages, static_cast<int>(count), offset);
  if (n == static_cast<ssize_t>(count * kMdbPageSize)) return true;
  for (std::size_t i = 0; i < count; ++i) {
    if (!WriteAll(fd, pages[i].iov_base, kMdbPageSize,
                  offset + static_cast<off_t>(i * kMdbPageSize))) {
      return false;
    }
  }
  return true;
}

bool ReadAll(int fd, void* data, std::size_t size, off_t offset) {
  auto* p = static_cast<std::uint8_t*>(data);
  while (size > 0) {
    ssize_t n = ::pread(fd, p, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

// FNV-1a over the journal body, byte by byte: the check of the first form of journal.
std::uint64_t ByteChecksum(const std::uint8_t* data, std::size_t size) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < size; ++i) {
    h ^= data[i];
    h *= 1099511628211ull;
  }
  return h;
}

// The same kind of check a 64-bit little-endian word at a time, in four interleaved lanes:
// every change to a single word changes the result, and a journal cut short by a crash
// fails it.
std::uint64_t Checksum(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint64_t kPrime = 1099511628211ull;
  std::uint64_t lanes[4] = {1469598103934665603ull, 0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full,
                            0x165667B19E3779F9ull};
  auto word = [](const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
  };
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    for (int l = 0; l < 4; ++l) lanes[l] = (lanes[l] ^ word(data + i + 8 * l)) * kPrime;
  }
  std::uint64_t h = size;
  for (std::uint64_t lane : lanes) h = (h ^ lane) * kPrime;
  for (; i < size; ++i) h = (h ^ data[i]) * kPrime;
  return h ^ (h >> 29);
}

void PutU64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint64_t GetU64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void SyncDirectory(const std::filesystem::path& file) {
  int dfd = ::open(file.parent_path().empty() ? "." : file.parent_path().c_str(),
                   O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace

PageFile::~PageFile() { Close(); }

std::filesystem::path PageFile::JournalPath(const std::filesystem::path& path) {
  std::filesystem::path j = path;
  j += "-journal";
  return j;
}

MdbPage& PageFile::RememberClean(std::uint32_t n, MdbPage page) const {
  auto [at, added] = clean_.try_emplace(n);
  at->second = std::move(page);
  if (added) {
    clean_order_.push_back(n);
    // The pages kept longest go first; the one just kept is the newest.
    while (clean_.size() > kCleanPages) {
      clean_.erase(clean_order_.front());
      clean_order_.pop_front();
    }
  }
  return at->second;
}

void PageFile::Close() {
  dirty_.clear();
  clean_.clear();
  clean_order_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool PageFile::Open(const std::filesystem::path& path, bool writable, std::string* error) {
  Close();
  path_ = path;
  writable_ = writable;
  std::error_code ec;
  const bool has_journal = std::filesystem::exists(JournalPath(path), ec);
  fd_ = ::open(path.c_str(), ((writable || has_journal) ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd_ < 0) {
    *error = "无法打开 " + path.string() + "：" + ErrnoText();
    return false;
  }
  // One writer at a time, and no reader while it writes: a reader could see half a commit,
  // and a journal must not be rolled back under a live writer. The lock goes with the
  // process, so a crashed writer leaves none behind.
  const bool exclusive = writable || has_journal;
  // A file system without locks (some network shares) cannot tell; go on without.
  if (::flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    *error = path.string() + " 正被其他程序使用";
    Close();
    return false;
  }
  if (has_journal && !RecoverJournal(error)) {
    Close();
    return false;
  }
  if (exclusive && !writable) ::flock(fd_, LOCK_SH);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    *error = "无法读取 " + path.string() + "：" + ErrnoText();
    Close();
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = path.string() + " 不是普通文件";
    Close();
    return false;
  }
  if (st.st_size % static_cast<off_t>(kMdbPageSize) != 0) {
    *error = "文件长度不是 4 KB 页的整数倍：文件不完整，或不是 Access 2000-2003（Jet 4）数据库";
    Close();
    return false;
  }
  page_count_ = stable_page_count_ = static_cast<std::uint32_t>(st.st_size / kMdbPageSize);
  return true;
}

void PageFile::SyncFolderOf(const std::filesystem::path& path) { SyncDirectory(path); }

bool PageFile::InUse(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return busy;
}

bool PageFile::Create(const std::filesystem::path& path, std::string* error) {
  Close();
  path_ = path;
  writable_ = true;
  std::error_code ec;
  std::filesystem::remove(JournalPath(path), ec);
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    *error = "无法建立 " + path.string() + "：" + ErrnoText();
    return false;
  }
  page_count_ = stable_page_count_ = 0;
  return true;
}

bool PageFile::RecoverJournal(std::string* error) {
  const std::filesystem::path jpath = JournalPath(path_);
  int jfd = ::open(jpath.c_str(), O_RDONLY | O_CLOEXEC);
  if (jfd < 0) {
    *error = "无法读取日志文件 " + jpath.string() + "：" + ErrnoText();
    return false;
  }
  struct stat st {};
  std::vector<std::uint8_t> data;
  if (::fstat(jfd, &st) == 0 && st.st_size > 0) {
    data.resize(static_cast<std::size_t>(st.st_size));
    if (!ReadAll(jfd, data.data(), data.size(), 0)) data.clear();
  }
  ::close(jfd);
  // Layout: magic, original page count, number of pages, checksum of what follows,
  // then (page number, page bytes) for each saved page.
  const std::size_t header = 8 + 8 + 8 + 8;
  const bool byte_form =
      data.size() >= header && std::memcmp(data.data(), kByteJournalMagic, 8) == 0;
  bool complete =
      data.size() >= header && (byte_form || std::memcmp(data.data(), kJournalMagic, 8) == 0);
  std::uint64_t original_pages = 0, count = 0;
  if (complete) {
    original_pages = GetU64(&data[8]);
    count = GetU64(&data[16]);
    complete = data.size() == header + count * (8 + kMdbPageSize) &&
               GetU64(&data[24]) == (byte_form ? ByteChecksum : Checksum)(data.data() + header,
                                                                          data.size() - header);
  }
  if (complete) {
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint8_t* entry = &data[header + i * (8 + kMdbPageSize)];
      const std::uint64_t page = GetU64(entry);
      if (!WriteAll(fd_, entry + 8, kMdbPageSize, static_cast<off_t>(page * kMdbPageSize))) {
        *error = "无法按日志文件恢复数据库：" + ErrnoText();
        return false;
      }
    }
    if (::ftruncate(fd_, static_cast<off_t>(original_pages * kMdbPageSize)) != 0 ||
        ::fsync(fd_) != 0) {
      *error = "无法按日志文件恢复数据库：" + ErrnoText();
      return false;
    }
  }
  // An incomplete journal means the crash came before the file was touched.
  if (::unlink(jpath.c_str()) != 0) {
    *error = "无法删除日志文件 " + jpath.string() + "：" + ErrnoText();
    return false;
  }
  SyncDirectory(path_);
  return true;
}

bool PageFile::ReadPage(std::uint32_t n, MdbPage* out, std::string* error) const {
  const MdbPage* page = PeekPage(n, error);
  if (page == nullptr) return false;
  *out = *page;
  return true;
}

const MdbPage* PageFile::PeekPage(std::uint32_t n, std::string* error) const {
  auto it = dirty_.find(n);
  if (it != dirty_.end()) return &it->second;
  if (n >= stable_page_count_) {
    *error = "第 " + std::to_string(n) + " 页超出了文件末尾";
    return nullptr;
  }
  auto cached = clean_.find(n);
  if (cached != clean_.end()) return &cached->second;
  MdbPage page(kMdbPageSize);
  if (!ReadAll(fd_, page.data(), kMdbPageSize, static_cast<off_t>(n) * kMdbPageSize)) {
    *error = "无法读取第 " + std::to_string(n) + " 页：" + ErrnoText();
    return nullptr;
  }
  return &RememberClean(n, std::move(page));
}

MdbPage* PageFile::PageForWrite(std::uint32_t n, std::string* error) {
  auto it = dirty_.find(n);
  if (it != dirty_.end()) return &it->second;
  MdbPage page;
  if (!ReadPage(n, &page, error)) return nullptr;
  return &(dirty_[n] = std::move(page));
}

void PageFile::WritePage(std::uint32_t n, const MdbPage& page) { dirty_[n] = page; }
void PageFile::WritePage(std::uint32_t n, MdbPage&& page) { dirty_[n] = std::move(page); }

std::uint32_t PageFile::AppendPage(const MdbPage& page) {
  dirty_[page_count_] = page;
  return page_count_++;
}

void PageFile::AbandonCommit(bool journaled, std::string* error) {
  dirty_.clear();
  clean_.clear();
  clean_order_.clear();
  page_count_ = stable_page_count_;
  std::string ignored;
  // The journal puts back what was partly written; if even that fails it stays on disk
  // and the next open finishes the job.
  if (journaled && !RecoverJournal(&ignored)) {
    *error += "（下次打开时将按日志文件恢复）";
    writable_ = false;
  } else if (!journaled) {
    [[maybe_unused]] int rc =
        ::ftruncate(fd_, static_cast<off_t>(stable_page_count_) * kMdbPageSize);
  }
}

void PageFile::Rollback() {
  dirty_.clear();
  page_count_ = stable_page_count_;
}

bool PageFile::Commit(std::string* error) {
  if (dirty_.empty()) return true;
  if (!writable_) {
    *error = "数据库以只读方式打开";
    Rollback();
    return false;
  }
  const std::filesystem::path jpath = JournalPath(path_);
  // The pages as they are on disk, each after its number. The buffer is kept for the next
  // commit (unless it grew very large), so that its memory need not be found and cleared
  // again: it only grows, and this commit uses its first `journal_size` bytes.
  const auto first_new = dirty_.lower_bound(stable_page_count_);
  const std::size_t saved = static_cast<std::size_t>(std::distance(dirty_.begin(), first_new));
  std::vector<std::uint8_t>& journal = journal_;
  const std::size_t journal_size = saved * (8 + kMdbPageSize);
  if (journal.size() < journal_size) journal.resize(journal_size);
  std::size_t at = 0;
  for (auto it = dirty_.begin(); it != first_new; ++it) {
    const std::uint32_t n = it->first;
    for (int i = 0; i < 8; ++i)
      journal[at++] = static_cast<std::uint8_t>(std::uint64_t(n) >> (8 * i));
    auto cached = clean_.find(n);
    if (cached != clean_.end()) {
      std::memcpy(&journal[at], cached->second.data(), kMdbPageSize);
    } else if (!ReadAll(fd_, &journal[at], kMdbPageSize, static_cast<off_t>(n) * kMdbPageSize)) {
      *error = "无法读取第 " + std::to_string(n) + " 页：" + ErrnoText();
      Rollback();
      return false;
    }
    at += kMdbPageSize;
  }
  const bool need_journal = saved > 0 || stable_page_count_ > 0;
  if (need_journal) {
    std::vector<std::uint8_t> head(kJournalMagic, kJournalMagic + 8);
    PutU64(head, stable_page_count_);
    PutU64(head, saved);
    PutU64(head, Checksum(journal.data(), journal_size));
    int jfd = ::open(jpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (crash_for_testing.in_journal && jfd >= 0) {
      WriteAll(jfd, head.data(), head.size(), 0);
      WriteAll(jfd, journal.data(), journal_size / 2, static_cast<off_t>(head.size()));
      ::_exit(9);
    }
    bool ok = jfd >= 0 && WriteAll(jfd, head.data(), head.size(), 0) &&
              WriteAll(jfd, journal.data(), journal_size, static_cast<off_t>(head.size())) &&
              ::fsync(jfd) == 0;
    if (jfd >= 0) ::close(jfd);
    if (!ok) {
      *error = "无法写入日志文件 " + jpath.string() + "：" + ErrnoText();
      ::unlink(jpath.c_str());
      Rollback();
      return false;
    }
    SyncDirectory(path_);
  }
  // Runs of consecutive pages go out in one call each.
  int written = 0;
  std::vector<iovec> run;
  std::uint32_t run_first = 0;
  auto flush_run = [&]() {
    std::size_t done = 0;
    while (done < run.size()) {
      const std::size_t n = std::min<std::size_t>(run.size() - done, 512);
      if (!WriteVector(fd_, &run[done], n, static_cast<off_t>(run_first + done) * kMdbPageSize)) {
        return false;
      }
      done += n;
    }
    run.clear();
    return true;
  };
  for (auto& [n, page] : dirty_) {
    if (crash_for_testing.after_pages >= 0 && written++ == crash_for_testing.after_pages) {
      flush_run();
      ::_exit(9);
    }
    if (!run.empty() && n != run_first + run.size() && !flush_run()) {
      *error = "无法写入 " + path_.string() + "：" + ErrnoText();
      AbandonCommit(need_journal, error);
      return false;
    }
    if (run.empty()) run_first = n;
    run.push_back({page.data(), kMdbPageSize});
  }
  if (!flush_run()) {
    *error = "无法写入 " + path_.string() + "：" + ErrnoText();
    AbandonCommit(need_journal, error);
    return false;
  }
  if (::fsync(fd_) != 0) {
    *error = "无法写入 " + path_.string() + "：" + ErrnoText();
    AbandonCommit(need_journal, error);
    return false;
  }
  if (need_journal) {
    ::unlink(jpath.c_str());
    SyncDirectory(path_);
  }
  for (auto& [n, page] : dirty_) RememberClean(n, std::move(page));
  dirty_.clear();
  stable_page_count_ = page_count_;
  if (journal_.capacity() > (std::size_t{64} << 20)) std::vector<std::uint8_t>().swap(journal_);
  return true;
}

}  // namespace brenvo

#include "collectors/article_collector.h"

#include <curl/curl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <unordered_set>

#include "core/file_io.h"
#include "core/number_text.h"
#include "core/random.h"
#include "core/utf8.h"
#include "encoding/text_encoding.h"
#include "generation/output_targets.h"
#include "library/declaration.h"
#include "library/library_store.h"
#include "mdb/access_table.h"
#include "mdb/mdb_database.h"
#include "regex/escape.h"
#include "collectors/page_text.h"
#include "regex/regex_object.h"
#include "web/http_transfer.h"
#include "web/pause.h"
#include "web/url_text.h"
#include "web/web_session.h"

namespace brenvo {
namespace {

constexpr std::string_view kListFailed = "【列表页】提取列表的开始和结束段失败，请检查拼接代码！";
constexpr std::string_view kLinksEnded = "【列表页】提取文章URL开始和结束段失败，请检查拼接代码！";
constexpr std::string_view kUntitled = "无标题";

std::string Trim(std::string_view text, std::string_view blanks = " \t\r\n") {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(blanks);
  return std::string(text.substr(first, last - first + 1));
}

std::string ReplaceAllText(std::string text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A list page typed as a local file: an absolute path or a file: address (any letter case).
bool IsLocalAddress(std::string_view address) {
  return address.starts_with("/") || AsciiLower(std::string(address.substr(0, 5))) == "file:";
}

// The path of a local address; nothing for a file: address that names another host.
std::optional<std::string> LocalPath(std::string_view address) {
  if (address.starts_with("/")) return std::string(address);
  address.remove_prefix(5);  // "file:"
  if (address.starts_with("//")) {
    address.remove_prefix(2);
    const std::size_t slash = std::min(address.find('/'), address.size());
    const std::string host = AsciiLower(std::string(address.substr(0, slash)));
    if (!host.empty() && host != "localhost") return std::nullopt;
    address.remove_prefix(slash);
  }
  if (!address.starts_with("/")) return std::nullopt;
  return UrlDecode(address, true);
}

// A local list page's bytes, read with the bound of a response. Only a regular file is read:
// a pipe, a device or a folder is refused before a byte is read, so that nothing blocks or
// runs on without end; the stop flag ends the reading.
bool ReadLocalPage(const std::string& path, const StopFlag& stop, std::string* bytes,
                   std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *error = "无法读取文件";
    return false;
  }
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0;
  if (ok && !S_ISREG(info.st_mode)) {
    *error = "不是普通文件";
    ok = false;
  } else if (ok && static_cast<std::uint64_t>(info.st_size) > kMaxBodyBytes) {
    *error = std::string(FetchFailureText(FetchFailure::kTooLarge));
    ok = false;
  }
  char buffer[64 * 1024];
  while (ok) {
    if (stop.IsSet()) {
      *error = std::string(FetchFailureText(FetchFailure::kStopped));
      ok = false;
      break;
    }
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = "无法读取文件";
      ok = false;
    } else if (got == 0) {
      break;
    } else if (bytes->size() + static_cast<std::size_t>(got) > kMaxBodyBytes) {
      *error = std::string(FetchFailureText(FetchFailure::kTooLarge));  // a file that grows
      ok = false;
    } else {
      bytes->append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  if (!ok) bytes->clear();
  return ok;
}

// The scheme of an address for a log line ("file:", "javascript:", ...).
std::string SchemeOf(std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 20) return {};
  for (std::size_t i = 0; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(address[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
  }
  return AsciiLower(std::string(address.substr(0, colon + 1)));
}

// A file name that would be hidden (it starts with ".") gets full-width dots in front.
std::string VisibleName(std::string name) {
  std::size_t dots = 0;
  while (dots < name.size() && name[dots] == '.') ++dots;
  std::string visible;
  for (std::size_t i = 0; i < dots; ++i) visible += "．";
  return visible + name.substr(dots);
}

// Percent-encodes what curl refuses in an address: spaces, control bytes, bytes beyond ASCII.
std::string EncodeUnsafe(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// --- Where articles go ---

class ArticleSink {
 public:
  virtual ~ArticleSink() = default;
  virtual bool Open(std::string* error) = 0;
  // False with the reason in `error`; `note` receives what the log should say besides.
  virtual bool Store(const std::string& title, const std::string& body, std::string* note,
                     std::string* error) = 0;
  virtual bool Close(std::string* error) = 0;
};

class FileSink : public ArticleSink {
 public:
  explicit FileSink(ArticleOutputPlace place) : place_(std::move(place)) {}

  bool Open(std::string* error) override {
    std::error_code ec;
    std::filesystem::create_directories(place_.directory, ec);
    if (!std::filesystem::is_directory(place_.directory)) {
      *error = "无法创建保存目录 " + PathToUtf8(place_.directory);
      return false;
    }
    return true;
  }

  // Articles of the same title in one run keep each other: the later one gets a number after
  // its title (title1, title2, ...). A file left by an earlier run is replaced.
  bool Store(const std::string& title, const std::string& body, std::string* note,
             std::string* error) override {
    const std::string stem = title.empty() ? std::string(kUntitled) : title;
    const std::string extension = place_.extension.substr(1);
    for (std::int64_t n = 0;; ++n) {
      const auto name =
          ArticleFileName(stem, n == 0 ? std::string() : std::to_string(n), extension);
      if (!name) {
        *error = PathToUtf8(place_.directory / PathFromUtf8(stem)) + "：文件名太长";
        return false;
      }
      const std::string visible = VisibleName(*name);
      if (!used_.insert(visible).second) continue;
      const std::filesystem::path file = place_.directory / PathFromUtf8(visible);
      // A symbolic link in the folder that leads out of it is replaced itself: the file it
      // points to is no article of this run.
      bool create_new = false;
      std::error_code ec;
      // A link to the folder itself counts as leading out of it.
      if (std::filesystem::is_symlink(file, ec) &&
          (!IsInFolder(file, place_.directory) || IsInFolder(place_.directory, file))) {
        std::filesystem::remove(file, ec);
        create_new = true;
        *note = "替换了指向保存目录之外的链接 " + visible;
      }
      int why = 0;
      const FileWriteResult written = WriteWholeFile(file, ToAnsiBytes(body), create_new, &why);
      if (written != FileWriteResult::kWritten) {
        used_.erase(visible);
        *error = PathToUtf8(file) + "：" +
                 (written == FileWriteResult::kExists ? "文件名被占用" : WriteErrorText(why));
        return false;
      }
      if (n > 0) *note = "标题重复，另存为 " + visible;
      return true;
    }
  }

  bool Close(std::string*) override { return true; }

 private:
  ArticleOutputPlace place_;
  std::unordered_set<std::string> used_;  // names written in this run
};

class AccessSink : public ArticleSink {
 public:
  AccessSink(ArticleOutputPlace place, bool new_database)
      : place_(std::move(place)), new_database_(new_database) {}

  bool Open(std::string* error) override {
    std::error_code ec;
    std::filesystem::create_directories(place_.path.parent_path(), ec);
    std::string why;
    // A new database is written under a temporary name and put in place when the run ends.
    if (new_database_ || !std::filesystem::exists(place_.path)) {
      table_ = AccessTable::CreateNew(place_.path, /*keep_partial=*/true, &why);
    } else {
      table_ = AccessTable::Open(place_.path, kBuiltInTableName, &why);
    }
    if (!table_) {
      *error = "连接 Access 数据库失败！" + why;
      return false;
    }
    return true;
  }

  bool Store(const std::string& title, const std::string& body, std::string*,
             std::string* error) override {
    std::string why;
    if (!table_->AddRecord(&why) || !table_->SetField(1, title) || !table_->SetField(2, body)) {
      *error = PathToUtf8(place_.path) + "：" + (why.empty() ? "无法添加记录" : why);
      return false;
    }
    return true;
  }

  bool Close(std::string* error) override {
    if (!table_) return true;
    std::string why;
    const bool ok = table_->Close(&why);
    table_.reset();
    if (!ok) *error = PathToUtf8(place_.path) + "：" + why;
    return ok;
  }

 private:
  ArticleOutputPlace place_;
  bool new_database_;
  std::unique_ptr<AccessTable> table_;
};

// A library of the run's own: the main window keeps its libraries and its current one.
class LibrarySink : public ArticleSink {
 public:
  explicit LibrarySink(ArticleOutputPlace place) : place_(std::move(place)) {}

  bool Open(std::string* error) override {
    name_ = PathToUtf8(place_.path.stem());
    if (!IsValidLibraryName(name_) || !store_.SetDirectory(place_.directory)) {
      *error = "无法打开库 " + PathToUtf8(place_.path);
      return false;
    }
    if (!store_.LibraryExists(name_) && !store_.CreateLibrary(name_, kTemplateDeclaration)) {
      *error = "无法创建库 " + PathToUtf8(place_.path) + "：" + store_.LastError();
      return false;
    }
    if (!store_.OpenLibrary(name_) || store_.Fields().size() < 2) {
      *error = "无法打开库 " + PathToUtf8(place_.path) + "：" + store_.LastError();
      return false;
    }
    return true;
  }

  bool Store(const std::string& title, const std::string& body, std::string*,
             std::string* error) override {
    if (!store_.AddBlankRecord() || !store_.WriteField(1, title) || !store_.WriteField(2, body)) {
      *error = PathToUtf8(place_.path) + "：" + store_.LastError();
      return false;
    }
    return true;
  }

  bool Close(std::string*) override {
    store_.PurgeAndCloseAll();
    return true;
  }

 private:
  ArticleOutputPlace place_;
  std::string name_;
  LibraryStore store_;
};

// --- The run ---

class ArticleRun {
 public:
  ArticleRun(const ArticleRunOptions& options, WebSession& session, StopFlag& stop,
             ArticleRunEvents& events)
      : options_(options), rule_(options.rule), session_(session), stop_(stop), events_(events) {
    random_.SeedFromClock();
    limit_ = std::max<std::int64_t>(0, LeadingNumber(rule_.limit));
    pause_from_ = LeadingNumber(rule_.pause_from);
    pause_to_ = LeadingNumber(rule_.pause_to);
    const std::string pattern = BodyFilterPattern(rule_);
    if (!pattern.empty()) {
      filter_ = std::make_unique<RegexObject>();
      filter_->Create(pattern, false, true, true);
      // Tag removal by a backtracking search takes time of the square of a page of unclosed
      // tags: the filter then runs as a scan that gives the same result in linear time.
      filter_tags_ = rule_.remove_tags;
      if (rule_.remove_texts && !rule_.removed_texts.empty()) {
        filter_texts_ = RemovedTexts(rule_.removed_texts);
      }
    }
  }

  ArticleRunSummary Run() {
    const ArticleOutputPlace place = OutputPlaceOf(rule_.save_path, options_.user_home);
    switch (place.kind) {
      case ArticleOutputKind::kAccess:
        sink_ = std::make_unique<AccessSink>(place, options_.new_database);
        break;
      case ArticleOutputKind::kLibrary:
        sink_ = std::make_unique<LibrarySink>(place);
        break;
      case ArticleOutputKind::kFiles:
        sink_ = std::make_unique<FileSink>(place);
        break;
    }
    if (!sink_->Open(&summary_.open_error)) return summary_;
    events_.Log("开始任务 ");
    ForEachListPage(rule_, [this](const std::string& address) { return ListPage(address); });
    std::string error;
    if (!sink_->Close(&error)) NoteWriteFailure(error);
    events_.Log("结束任务");
    return summary_;
  }

 private:
  // A page as the run reads it: its text, or why there is none.
  struct Page {
    std::string text;
    std::string failure;  // "" when the page was read
    bool retry = false;   // a failure worth another try (the network, a server error)
  };

  // A list page the user typed may be a local file; a page found on a page is fetched from
  // the web only.
  Page ReadListPage(const std::string& address) {
    Page page;
    if (!IsLocalAddress(address)) return FetchPage(address);
    const auto path = LocalPath(address);
    std::string bytes;
    if (!path) {
      page.failure = "不是本机文件";
    } else if (ReadLocalPage(*path, stop_, &bytes, &page.failure)) {
      page.text = WebSession::BodyText(bytes, {}, static_cast<int>(rule_.charset));
    }
    return page;
  }

  Page FetchPage(const std::string& address) {
    SessionRequest request;
    request.url = address;
    request.timeout_seconds = options_.timeout_seconds;
    FetchOutcome outcome;
    Page page;
    page.text = session_.RequestText(request, static_cast<int>(rule_.charset), &stop_, &outcome);
    if (!outcome.ok()) {
      page.failure = outcome.Reason();
      page.retry = true;
    } else if (outcome.ErrorStatus()) {
      // The server's own error page is no article: one of status 500 and above may be
      // gone on the next try, one below 500 will not.
      page.failure = ErrorStatusText(outcome.status);
      page.retry = outcome.ServerErrorStatus();
    }
    if (!page.failure.empty()) page.text.clear();
    return page;
  }

  // Logs a page that could not be read (a stop is no failure).
  void LogReadFailure(std::string_view what, const Page& page, const std::string& address) {
    if (stop_.IsSet()) return;
    ++summary_.failed_fetches;
    events_.Log(std::string(what) + "读取失败：" + page.failure + " " + address);
  }

  void NoteWriteFailure(const std::string& error) {
    ++summary_.failed_writes;
    if (summary_.first_write_failure.empty()) summary_.first_write_failure = error;
    events_.Log("【保存】失败：" + error);
  }

  // False when the run is to end.
  bool ListPage(const std::string& address) {
    if (stop_.IsSet()) return Stopped();
    ++summary_.list_pages;
    events_.Log("进入列表页 " + address);
    const Page page = ReadListPage(address);
    if (stop_.IsSet()) return Stopped();
    if (!page.failure.empty()) LogReadFailure("【列表页】", page, address);
    std::int64_t position = 1;
    const std::string list = TextBetween(page.text, rule_.list_start, rule_.list_end, position);
    if (list.empty()) {
      events_.Log(kListFailed);
      return true;
    }
    BetweenWalk links(list, rule_.article_start, rule_.article_end);
    for (;;) {
      const std::string link = links.Next();
      if (link.empty()) {
        events_.Log(kLinksEnded);
        return true;
      }
      if (stop_.IsSet()) return Stopped();
      const std::string article = ArticleAddress(rule_, address, link);
      if (!IsWebAddress(article)) {
        // A link never reads a local file or anything else but a web page.
        ++summary_.skipped_links;
        const std::string scheme = SchemeOf(article);
        events_.Log("【列表页】跳过非网页链接" +
                    (scheme.empty() ? std::string() : "（" + scheme + "）") + " " + article);
        continue;
      }
      if (!Article(article)) return false;
    }
  }

  bool Stopped() {
    summary_.stopped = true;
    return false;
  }

  void NoteArticleFailure(const std::string& address, const std::string& reason) {
    ++summary_.failed_articles;
    if (summary_.first_article_failure.empty()) {
      summary_.first_article_failure = reason + " " + address;
    }
    events_.Log("【文章页】未保存：" + reason + " " + address);
  }

  // False when the run is to end.
  bool Article(const std::string& address) {
    events_.Log("读取文章 " + address);
    std::string title;
    std::string body;
    std::string failure;
    // A page that fails on the network or with a server error, or gives neither title nor
    // body, is read again (three times in all); a page the server refuses is not.
    for (int attempt = 1; attempt <= 3; ++attempt) {
      if (attempt > 1 && !PauseWithStop(options_.retry_pause_ms, stop_)) return Stopped();
      const Page page = FetchPage(address);
      if (stop_.IsSet()) return Stopped();
      if (!page.failure.empty()) {
        LogReadFailure("【文章页】", page, address);
        failure = page.failure;
        if (!page.retry) break;
        continue;
      }
      std::int64_t position = 1;
      title = Trim(TextBetween(page.text, rule_.title_start, rule_.title_end, position));
      position = 1;
      body = TextBetween(page.text, rule_.body_start, rule_.body_end, position);
      if (!title.empty() || !body.empty()) {
        failure.clear();
        break;
      }
      failure = "页面中找不到标题和正文";
    }
    if (failure.empty() && filter_) {
      body = filter_tags_ ? RemoveTagsAndTexts(body, true, filter_texts_, &stop_)
                          : filter_->Replace(body, "");
      if (stop_.IsSet()) return Stopped();
    }
    // An article without a body would be an empty file or record.
    if (failure.empty() && body.empty()) failure = "正文为空";
    if (!failure.empty()) {
      NoteArticleFailure(address, failure);
    } else {
      std::string note;
      std::string error;
      if (!sink_->Store(title, body, &note, &error)) {
        NoteWriteFailure(error);
      } else {
        if (!note.empty()) {
          ++summary_.renamed;
          events_.Log("【保存】" + note);
        }
        ++summary_.stored;
        events_.Stored(summary_.stored, title);
      }
    }
    if (limit_ >= 1 && summary_.stored >= limit_) {
      summary_.limit_reached = true;
      return false;
    }
    if (rule_.random_pause && !PauseWithStop(random_.IntBetween(pause_from_, pause_to_), stop_)) {
      return Stopped();
    }
    if (stop_.IsSet()) return Stopped();
    return true;
  }

  const ArticleRunOptions& options_;
  const CollectRule& rule_;
  WebSession& session_;
  StopFlag& stop_;
  ArticleRunEvents& events_;
  Random random_;
  std::int64_t limit_ = 0;
  std::int64_t pause_from_ = 0;
  std::int64_t pause_to_ = 0;
  std::unique_ptr<RegexObject> filter_;
  bool filter_tags_ = false;
  std::vector<std::string> filter_texts_;
  std::unique_ptr<ArticleSink> sink_;
  ArticleRunSummary summary_;
};

}  // namespace

void ForEachListPage(const CollectRule& rule,
                     const std::function<bool(const std::string& address)>& visit) {
  if (rule.counter) {
    const std::string first_text = Trim(rule.first);
    const std::size_t width = CharCount(first_text);
    const std::int64_t first = LeadingNumber(rule.first);
    const std::int64_t last = LeadingNumber(rule.last);
    if (first > last) return;
    for (std::int64_t n = first;; ++n) {
      std::string number = std::to_string(n);
      if (number.size() < width) number.insert(0, width - number.size(), '0');
      if (!visit(rule.prefix + number + rule.suffix) || n == last) return;
    }
  }
  std::size_t start = 0;
  const std::string_view fixed = rule.fixed;
  while (start <= fixed.size()) {
    std::size_t end = fixed.find('\n', start);
    if (end == std::string_view::npos) end = fixed.size();
    const std::string line = Trim(fixed.substr(start, end - start));
    if (!line.empty() && !visit(line)) return;
    start = end + 1;
  }
}

std::string BodyFilterPattern(const CollectRule& rule) {
  std::string pattern;
  if (rule.remove_tags) pattern = "<.*?>";
  if (rule.remove_texts && !rule.removed_texts.empty()) {
    if (!pattern.empty()) pattern += '|';
    pattern += ReplaceAllText(EscapeLiteralAlternatives(rule.removed_texts), "||", "\\|");
  }
  return pattern;
}

std::string ResolveLink(std::string_view base, std::string_view link) {
  const std::string trimmed = Trim(link);
  const std::string base_text = NormalizeAddress(base);
  std::string relative;
  if (trimmed.starts_with('#') || trimmed.starts_with('?')) {
    // A fragment or a query alone stays on the page itself, as a browser reads it.
    std::string page = base_text.substr(0, base_text.find('#'));
    if (trimmed.starts_with('?')) page = page.substr(0, page.find('?'));
    relative = page + EncodeUnsafe(trimmed);
  } else if (trimmed.starts_with("//")) {
    relative = NormalizeAddress(base_text.substr(0, base_text.find(':') + 1) + trimmed);
  } else if (trimmed.find("://") != std::string::npos && !SchemeOf(trimmed).empty()) {
    relative = NormalizeAddress(trimmed);  // an international host name in its DNS form
  } else {
    relative = EncodeUnsafe(trimmed);
  }
  CURLU* url = curl_url();
  std::string resolved;
  if (curl_url_set(url, CURLUPART_URL, base_text.c_str(), CURLU_GUESS_SCHEME) == CURLUE_OK &&
      curl_url_set(url, CURLUPART_URL, relative.c_str(), 0) == CURLUE_OK) {
    char* text = nullptr;
    if (curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK && text != nullptr) {
      resolved = text;
      curl_free(text);
    }
  }
  curl_url_cleanup(url);
  return resolved;
}

std::string ArticleAddress(const CollectRule& rule, std::string_view list_page,
                           std::string_view link) {
  const std::string joined =
      ReplaceAllText(rule.url_prefix + std::string(link) + rule.url_suffix, "&amp;", "&");
  std::string base(list_page);
  if (base.starts_with("/")) base = "file://" + base;
  std::string resolved = ResolveLink(base, joined);
  return resolved.empty() ? joined : resolved;
}

ArticleOutputPlace OutputPlaceOf(std::string_view save_path, std::string_view user_home) {
  ArticleOutputPlace place;
  const std::string native = NativePathText(save_path, user_home);
  place.path = PathFromUtf8(native);
  if (EndsWithSeparator(native) || native.empty()) {
    place.directory = place.path;
    place.extension = ".txt";
    return place;
  }
  place.directory = place.path.parent_path();
  place.extension = AsciiLower(PathToUtf8(place.path.extension()));
  if (place.extension.empty() || place.extension == ".") place.extension = ".txt";
  if (place.extension == ".mdb") place.kind = ArticleOutputKind::kAccess;
  if (place.extension == ".edb") place.kind = ArticleOutputKind::kLibrary;
  return place;
}

ArticleRunSummary RunArticleCollector(const ArticleRunOptions& options, WebSession& session,
                                      StopFlag& stop, ArticleRunEvents& events) {
  ArticleRun run(options, session, stop, events);
  return run.Run();
}

std::string ArticleRunMessage(const ArticleRunSummary& summary) {
  std::string text = "采集完毕！\n\n已保存 " + std::to_string(summary.stored) + " 篇，失败 " +
                     std::to_string(summary.failed_articles + summary.failed_writes) + " 篇。";
  if (summary.failed_articles > 0) {
    text += "\n\n有 " + std::to_string(summary.failed_articles) + " 篇文章未能读取：" +
            summary.first_article_failure;
  }
  if (summary.failed_writes > 0) {
    text += "\n\n有 " + std::to_string(summary.failed_writes) + " 篇文章未能保存：" +
            summary.first_write_failure;
  }
  if (summary.skipped_links > 0) {
    text += "\n\n跳过了 " + std::to_string(summary.skipped_links) + " 个不是网页地址的链接。";
  }
  return text;
}

}  // namespace brenvo

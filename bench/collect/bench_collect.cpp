// The directed collector over a local site of 100 list pages x 50 articles (5,000 articles of
// about 8 KB, half GBK and half UTF-8) with no pause, storing to files and then to an Access
// database; in the same run the bare fetch of the same 5,100 pages through the web client.
// Last line: the collector's articles/s to files vs the bare fetch's pages/s.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "collectors/article_collector.h"
#include "common/timing.h"
#include "encoding/text_encoding.h"
#include "support/http_test_server.h"
#include "web/web_session.h"

namespace {

using brenvo::bench::Clock;

constexpr int kListPages = 100;
constexpr int kArticlesPerList = 50;

struct Site {
  std::vector<std::string> lists;     // list_1 .. list_100
  std::vector<std::string> articles;  // a_0 .. a_4999
};

std::string Paragraphs(int n) {
  std::string text;
  const std::string sentence = "这是一段用来测量采集速度的正文，它有中文也有 ASCII letters 与数字 12345。";
  while (text.size() < 8000) text += "<p>" + sentence + std::to_string(n) + "</p>\n";
  return text;
}

Site MakeSite() {
  Site site;
  for (int l = 1; l <= kListPages; ++l) {
    std::string list = "<html><head><meta charset=\"utf-8\"></head><body><ul class=\"list\">\n";
    for (int k = 0; k < kArticlesPerList; ++k) {
      const int n = (l - 1) * kArticlesPerList + k;
      list += "<li><a href=\"a_" + std::to_string(n) + ".htm\">文章" + std::to_string(n) + "</a></li>\n";
    }
    site.lists.push_back(list + "</ul></body></html>");
  }
  for (int n = 0; n < kListPages * kArticlesPerList; ++n) {
    const bool gbk = n % 2 == 0;
    std::string page = std::string("<html><head><meta charset=\"") + (gbk ? "gbk" : "utf-8") +
                       "\"><title>t</title></head><body><h1>第" + std::to_string(n) +
                       "篇文章</h1><div id=\"content\">" + Paragraphs(n) + "</div></body></html>";
    site.articles.push_back(gbk ? brenvo::ToAnsiBytes(page) : page);
  }
  return site;
}

struct NoEvents : brenvo::ArticleRunEvents {
  void Log(std::string_view) override {}
  void Stored(std::int64_t, std::string_view) override {}
};

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path work = argc > 1 ? argv[1] : ".";
  const Site site = MakeSite();
  brenvo::HttpTestServer server;
  server.server().Get(R"(/news/list_(\d+)\.htm)", [&](const httplib::Request& r, httplib::Response& w) {
    const int n = std::stoi(r.matches[1]);
    if (n >= 1 && n <= kListPages) w.set_content(site.lists[n - 1], "text/html");
  });
  server.server().Get(R"(/news/a_(\d+)\.htm)", [&](const httplib::Request& r, httplib::Response& w) {
    const std::size_t n = std::stoul(r.matches[1]);
    if (n < site.articles.size()) w.set_content(site.articles[n], "text/html");
  });
  server.Start();

  brenvo::CollectRule rule = brenvo::DefaultCollectRule();
  rule.counter = true;
  rule.prefix = server.Url("/news/list_");
  rule.first = "1";
  rule.last = std::to_string(kListPages);
  rule.suffix = ".htm";
  rule.list_start = "<ul class=\"list\">";
  rule.list_end = "</ul>";
  rule.article_start = "<a href=\"";
  rule.article_end = "\"";
  rule.title_start = "<h1>";
  rule.title_end = "</h1>";
  rule.body_start = "<div id=\"content\">";
  rule.body_end = "</div>";
  rule.remove_tags = true;

  brenvo::WebSession session;
  brenvo::StopFlag stop;
  NoEvents events;
  const std::size_t articles = site.articles.size();
  const std::size_t pages = articles + site.lists.size();

  auto collect = [&](const std::string& save_path, bool new_database) {
    brenvo::ArticleRunOptions options;
    options.rule = rule;
    options.rule.save_path = save_path;
    options.new_database = new_database;
    const auto start = Clock::now();
    const brenvo::ArticleRunSummary summary = brenvo::RunArticleCollector(options, session, stop, events);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (summary.stored != static_cast<std::int64_t>(articles) || summary.failed_writes != 0) {
      std::fprintf(stderr, "stored %lld of %zu (%s%s)\n", static_cast<long long>(summary.stored),
                   articles, summary.open_error.c_str(), summary.first_write_failure.c_str());
    }
    return seconds;
  };

  std::filesystem::remove_all(work / "files");
  const double files_seconds = collect((work / "files" / "a.txt").string(), false);
  const double mdb_seconds = collect((work / "articles.mdb").string(), true);

  const auto bare_start = Clock::now();
  std::size_t bytes = 0;
  for (int l = 1; l <= kListPages; ++l) {
    brenvo::SessionRequest request;
    request.url = server.Url("/news/list_" + std::to_string(l) + ".htm");
    bytes += session.RequestBytes(request).size();
    for (int k = 0; k < kArticlesPerList; ++k) {
      request.url = server.Url("/news/a_" + std::to_string((l - 1) * kArticlesPerList + k) + ".htm");
      bytes += session.RequestBytes(request).size();
    }
  }
  const double bare_seconds = std::chrono::duration<double>(Clock::now() - bare_start).count();

  const double files_rate = articles / files_seconds;
  const double mdb_rate = articles / mdb_seconds;
  const double bare_rate = pages / bare_seconds;
  std::printf("site: %zu list pages, %zu articles, %.1f MB fetched bare\n", site.lists.size(),
              articles, bytes / 1e6);
  std::printf("collector to files: %.2f s, %.0f articles/s\n", files_seconds, files_rate);
  std::printf("collector to .mdb:  %.2f s, %.0f articles/s\n", mdb_seconds, mdb_rate);
  std::printf("bare fetch:         %.2f s, %.0f pages/s\n", bare_seconds, bare_rate);
  std::printf("collect: %.0f articles/s vs bare fetch: %.0f pages/s ratio %.2f\n", files_rate,
              bare_rate, files_rate / bare_rate);
  return 0;
}

#ifndef BRENVO_TESTS_COLLECTORS_HOSTILE_SITE_H_
#define BRENVO_TESTS_COLLECTORS_HOSTILE_SITE_H_

// A site that does everything a collector must survive, on a raw socket: a list page whose
// links lead to local files and other schemes, to a tag bomb, to a server that answers
// nothing, to error pages that look like articles, to a page lying about its charset and to
// a fragment of the list itself; and web-search pages that fail with server errors.

#include <map>
#include <mutex>
#include <string>

#include "encoding/text_encoding.h"
#include "support/raw_http_server.h"

namespace brenvo {

class HostileSite {
 public:
  HostileSite() : server_([this](RawConnection& connection) { Serve(connection); }) {}

  std::string Url(const std::string& path) const { return server_.Url(path); }
  // How many requests asked for `target` (path and query as sent).
  int RequestsOf(const std::string& target) {
    std::lock_guard lock(mutex_);
    return requests_[target];
  }

  static std::string ListPage() {
    return "<html><body><ul>"
           "<a href=\"file:///etc/passwd\">"
           "<a href=\"file:/etc/passwd\">"
           "<a href=\"FILE:///etc/passwd\">"
           "<a href=\"file://localhost/etc/passwd\">"
           "<a href=\"data:text/html,<h1>x</h1>\">"
           "<a href=\"javascript:alert(1)\">"
           "<a href=\"good.htm\">"
           "<a href=\"lie.htm\">"
           "<a href=\"dot.htm\">"
           "<a href=\"planted.htm\">"
           "<a href=\"e503.htm\">"
           "<a href=\"bomb.htm\">"
           "<a href=\"e500.htm\">"
           "<a href=\"e404.htm\">"
           "<a href=\"silent.htm\">"
           "<a href=\"empty.htm\">"
           "<a href=\"#top\">"
           "</ul></body></html>";
  }

  static std::string Article(const std::string& title, const std::string& body) {
    return "<html><head><meta charset=\"utf-8\"></head><body><h1>" + title +
           "</h1><div id=\"content\">" + body + "</div></body></html>";
  }

  // A search page whose results are numbered from `first`.
  static std::string SearchPage(int first) {
    std::string page = "<html><body>";
    for (int k = first; k < first + 2; ++k) {
      page += "<table id=\"" + std::to_string(k) + "\"><tr><td><h3><a href=\"http://r/\">标题" +
              std::to_string(k) + "</a></h3>描述" + std::to_string(k) +
              "<span></span></td></tr></table>";
    }
    return page + "</body></html>";
  }

 private:
  void Serve(RawConnection& connection) {
    const std::string head = connection.ReadRequestHead();
    const std::size_t space = head.find(' ');
    const std::string target = space == std::string::npos
                                   ? ""
                                   : head.substr(space + 1, head.find(' ', space + 1) - space - 1);
    int count = 0;
    {
      std::lock_guard lock(mutex_);
      count = ++requests_[target];
    }
    if (target == "/list.htm") return Send(connection, 200, ListPage());
    if (target == "/good.htm") return Send(connection, 200, Article("好文章", "第一篇的正文"));
    if (target == "/lie.htm") {
      // Says UTF-8, is GBK.
      return Send(connection, 200, ToAnsiBytes(Article("谎报编码", "国标编码的正文")));
    }
    if (target == "/dot.htm") return Send(connection, 200, Article(".bashrc", "点开头的标题"));
    if (target == "/planted.htm") return Send(connection, 200, Article("planted", "新的正文"));
    if (target == "/e503.htm") {
      // Busy once, then well.
      if (count == 1)
        return Send(connection, 503, Article("503 Service Temporarily Unavailable", "稍后再试"));
      return Send(connection, 200, Article("重试成功", "第二次读到的正文"));
    }
    if (target == "/bomb.htm") {
      std::string bomb;
      for (int i = 0; i < 100'000; ++i) bomb += "<b";
      return Send(connection, 200, Article("标签炸弹", bomb + "炸弹后的正文"));
    }
    if (target == "/e500.htm") {
      return Send(connection, 500, Article("500 Internal Server Error", "服务器内部错误"));
    }
    if (target == "/e404.htm") return Send(connection, 404, Article("404 Not Found", "找不到页面"));
    if (target == "/silent.htm") return;  // closes without a word
    if (target == "/empty.htm") return Send(connection, 200, "<html><body></body></html>");
    if (target.starts_with("/s?")) {
      // The web search: the first page is always busy, the third refused.
      if (target.find("pn=0") != std::string::npos) return Send(connection, 503, SearchPage(1));
      if (target.find("pn=10") != std::string::npos) return Send(connection, 200, SearchPage(11));
      return Send(connection, 404, SearchPage(21));
    }
    Send(connection, 404, "<html><body>nothing here</body></html>");
  }

  static void Send(RawConnection& connection, int status, const std::string& body) {
    connection.Send("HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: text/html\r\n" +
                    "Content-Length: " + std::to_string(body.size()) +
                    "\r\nConnection: close\r\n\r\n" + body);
  }

  std::mutex mutex_;
  std::map<std::string, int> requests_;
  RawHttpServer server_;
};

}  // namespace brenvo

#endif  // BRENVO_TESTS_COLLECTORS_HOSTILE_SITE_H_

#ifndef BRENVO_TESTS_LANGUAGE_TOOLS_LANGUAGE_SERVICE_FIXTURE_H_
#define BRENVO_TESTS_LANGUAGE_TOOLS_LANGUAGE_SERVICE_FIXTURE_H_

// A stand-in for the online language service on 127.0.0.1: essay search pages, essays, word
// entries with their related words, and the character dictionary's pages, shaped as the
// tools' markers expect, with the traps a real page holds (entities, tags, extra links).
// It records every request target.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "language_tools/character_dictionary.h"
#include "language_tools/essay_collector.h"
#include "language_tools/word_library.h"
#include "support/http_test_server.h"
#include "web/url_text.h"

namespace brenvo::testing_support {

inline std::string EssayItem(int id, const std::string& title, int words, const std::string& summary) {
  return "<dl class=\"lby fix\"><dt><a href=\"/zw/" + std::to_string(id) + ".html\" target=\"_blank\">" +
         title + "</a></dt><dd><span>[" + std::to_string(words) +
         "字]</span></dd><dd class=\"h_44\">" + summary +
         "......<span><a href=\"#\">全文</a></span></dd><dd><p class=\"bq_lby\">标签：<a "
         "href=\"/t/1\">春天</a><a href=\"/t/2\">写景</a></dd></dl>\r\n";
}

inline std::string EssayPage(int pages, const std::string& items) {
  return "<html><body><div class=\"page\">共<span>" + std::to_string(pages) +
         "</span>页</div><div class=\"box_lby p_box\">" + items + "</div></body></html>";
}

class LanguageServiceFixture {
 public:
  LanguageServiceFixture() {
    // Essays: two result pages of three and two essays for 春天; nothing for 冬天.
    std::string first;
    for (int i = 1; i <= 3; ++i)
      first += EssayItem(i, "春天" + std::to_string(i), 300 + i * 100,
                         i == 1 ? "春天&nbsp;来了&mdash;<br><b>花开</b>&amp;了" : "第" + std::to_string(i) + "篇");
    Page(EssaySearchPath("春天", 1), EssayPage(2, first));
    Page(EssaySearchPath("春天", 2),
         EssayPage(2, EssayItem(4, "春天4", 250, "四") + EssayItem(5, "春/天?5", 900, "五")));
    Page(EssaySearchPath("冬天", 1), EssayPage(0, ""));
    for (int i = 1; i <= 5; ++i) {
      Page("/zw/" + std::to_string(i) + ".html",
           "<div class=\"conent\">第" + std::to_string(i) + "篇正文&nbsp;<br>第二行</div>");
    }

    // Words: 好看 on its first try, 快乐 on its third, 丑陋 never.
    Page(WordEntryPath("好看", 0),
         "<h1>【词语】好看</h1><div class=\"text_area14\"><p><strong>近义词：</strong>美丽  漂亮</p>"
         "<p><strong>反义词：</strong>难看</p></div>");
    Page(WordEntryPath("快乐", 0), "<h1>【词语】快活</h1>");
    Page(WordEntryPath("快乐", 2),
         "<h1>【词语】快乐</h1><div class=\"text_area14\"><p><strong>近义词：</strong>高兴  愉快  欢乐</p>"
         "<p><strong>反义词：</strong>悲伤  痛苦</p></div>");
    Page(RelatedWordsPath("好看"),
         "<ul class=\"txt_list_06\">\r\n<li><a href=\"/1\">好 看 的</a></li>\r\n\r\n<li><a "
         "href=\"/2\">中看</a></li>\r\n</ul>");
    Page(RelatedWordsPath("快乐"), "<ul class=\"txt_list_06\"><li>快乐人生</li></ul>");

    // Characters: 好 with its search list, page and two homophone pages; 乙 unknown.
    Page(CharacterSearchPath("好"),
         "<ul class=\"txt_list_06\"><li><a href=\"/zd/x.html\">你</a></li><li><a "
         "href=\"/zd/hao.html\">好</a></li></ul>");
    Page("/zd/hao.html",
         "<div id=\"con_answer_1\" class=\"answer_exp\">hǎo<br><b>优点多</b>的</div>"
         "<div id=\"con_answer_2\" class=\"answer_exp\" style=\"display:none\">详细：<br>好，美也</div>"
         "<h5>相关热字</h5><ul><li><a href=\"/zd/a.html\">她</a></li><li><a "
         "href=\"/zd/b.html\">妙</a></li></ul><div class=\"clear\"></div><a href=\"/zd/c.html\">外</a>");
    Page(HomophonePath("hao", 1),
         "<li>共 <strong>3</strong> 条</li><h2>拼音是hao的字</h2><a href=\"/\">首页</a><a "
         "href=\"/1\">号</a><a href=\"/2\">豪</a>条</span></li>");
    Page(HomophonePath("hao", 2),
         "<h2>拼音是hao的字</h2><a href=\"/3\">浩</a>条</span></li>");

    server_.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      targets_.push_back(request.target);
      const auto it = pages_.find(request.target);
      if (it == pages_.end()) {
        response.status = 404;
        return;
      }
      response.set_content(it->second, "text/html; charset=utf-8");
    });
    server_.Start();
  }

  // The service's base address.
  std::string Base() const { return server_.Url(""); }
  std::vector<std::string> Targets() {
    std::lock_guard lock(mutex_);
    return targets_;
  }
  void ClearTargets() {
    std::lock_guard lock(mutex_);
    targets_.clear();
  }

 private:
  // Pages are kept under the target a request names (the path percent-encoded).
  void Page(const std::string& path, std::string content) {
    std::string target;
    for (const unsigned char c : path) {
      if (c >= 0x80) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        target += {'%', kHex[c >> 4], kHex[c & 15]};
      } else {
        target += static_cast<char>(c);
      }
    }
    pages_[target] = std::move(content);
  }

  HttpTestServer server_;
  std::mutex mutex_;
  std::map<std::string, std::string> pages_;
  std::vector<std::string> targets_;
};

}  // namespace brenvo::testing_support

#endif  // BRENVO_TESTS_LANGUAGE_TOOLS_LANGUAGE_SERVICE_FIXTURE_H_

// The page title reader's work over a local server: fetch each page on the shared session,
// detect its charset, cut its title. 2,000 pages of about 50 KB, half GBK and half UTF-8.
// Baseline: the curl tool fetching the same address list in one process to /dev/null.

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "common/sample_text.h"
#include "common/timing.h"
#include "encoding/text_encoding.h"
#include "web/url_tools.h"
#include "web/web_session.h"

namespace brenvo {
namespace {

// Each timed pass requests every page once. A page holds about kPageBytes of generated web text
// after its head, so its bytes run a little over this figure.
constexpr int kPages = 2000;
constexpr std::size_t kPageBytes = 50 * 1024;

// Builds each page once from a fixed seed, so every run serves the same bytes. Even indexes are
// converted with ToAnsiBytes and declare gbk; odd ones stay UTF-8 and declare utf-8. The title
// holds the index, so page 7 is titled 第7页 标题.
std::vector<std::string> MakePages() {
  Random random(2026);
  std::vector<std::string> pages;
  pages.reserve(kPages);
  for (int i = 0; i < kPages; ++i) {
    const bool gbk = i % 2 == 0;
    std::string page = std::string("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=") +
                       (gbk ? "gbk" : "utf-8") + "\"><title>第" + std::to_string(i) +
                       "页 标题</title></head><body>";
    page += bench::SampleWebText(random, kPageBytes);
    page += "</body></html>";
    pages.push_back(gbk ? ToAnsiBytes(page) : page);
  }
  return pages;
}

}  // namespace
}  // namespace brenvo

int main(int argc, char** argv) {
  using namespace brenvo;
  const std::filesystem::path work = argc > 1 ? argv[1] : ".";
  std::filesystem::create_directories(work);
  const std::vector<std::string> pages = MakePages();

  httplib::Server server;
  // The captured number picks a page modulo the page count, so /page/2003 would serve page 3.
  server.Get(R"(/page/(\d+))", [&](const httplib::Request& request, httplib::Response& response) {
    const std::size_t index = std::stoul(request.matches[1]);
    response.set_content(pages[index % pages.size()], "text/html");
  });
  // Raised so that a kept-alive client connection can carry the thousands of requests of the timed
  // loops without the server closing it.
  server.set_keep_alive_max_count(100000);
  server.set_tcp_nodelay(true);  // else every response waits for a delayed acknowledgement
  const int port = server.bind_to_any_port("127.0.0.1");
  // Serving runs on its own thread. The loop below waits until the server is running, so the first
  // request is not refused.
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/page/";

  // Ours: the title reader's loop on the shared session, no pause.
  WebSession session;
  std::size_t titles = 0;
  const auto ours = bench::BestOf(3, [&] {
    titles = 0;
    for (int i = 0; i < kPages; ++i) {
      SessionRequest request;
      request.url = base + std::to_string(i);
      const std::string title = PageTitle(session.RequestText(request, 0));
      if (!title.empty()) ++titles;
    }
  });
  // Every page has a title, so a miss means a fetch or decode went wrong and the timing would not
  // be comparable.
  if (titles != kPages) {
    std::cerr << "http: only " << titles << " titles of " << kPages << "\n";
    return 1;
  }

  // Optional split, one pass each. Fetching alone goes over the network; decoding and title
  // cutting then work on the in-memory bytes, with no network at all.
  if (std::getenv("BENCH_HTTP_PARTS") != nullptr) {
    const auto fetch_only = bench::BestOf(1, [&] {
      for (int i = 0; i < kPages; ++i) {
        SessionRequest request;
        request.url = base + std::to_string(i);
        session.RequestBytes(request);
      }
    });
    std::string page = pages[1];
    const auto decode_only = bench::BestOf(1, [&] {
      for (int i = 0; i < kPages; ++i) titles += PageTitle(WebSession::BodyText(pages[i], "", 0)).size();
    });
    std::printf("fetch only %.3f s, decode+title %.3f s\n", std::chrono::duration<double>(fetch_only).count(),
                std::chrono::duration<double>(decode_only).count());
  }

  // curl: one process, the same list, bodies to /dev/null.
  const std::filesystem::path list = work / "curl-list.txt";
  {
    // This builds a curl config file listing each page's url with its body sent to /dev/null, so a
    // single curl process fetches the whole list.
    std::ofstream out(list);
    for (int i = 0; i < kPages; ++i) {
      out << "url = \"" << base << i << "\"\noutput = \"/dev/null\"\n";
    }
  }
  const std::string command = "curl -s -K '" + list.string() + "'";
  const auto curl = bench::BestOf(3, [&] {
    // A failing curl is only reported, and its time still counts as curl's.
    if (std::system(command.c_str()) != 0) std::cerr << "http: curl failed\n";
  });

  server.stop();
  serving.join();

  // Rates use the best of three passes. A ratio above 1 means the session loop fetched pages
  // faster than curl.
  const double ours_rate = kPages / std::chrono::duration<double>(ours).count();
  const double curl_rate = kPages / std::chrono::duration<double>(curl).count();
  std::printf("pages: %d of about %zu KB, half GBK and half UTF-8\n", kPages, kPageBytes / 1024);
  std::printf("http: %.0f pages/s vs curl: %.0f pages/s ratio %.2f\n", ours_rate, curl_rate,
              ours_rate / curl_rate);
  return 0;
}

/*
 * Locates and reads the collectors' fixture files, and runs FixtureServices, an HTTP test server
 * whose handlers answer with those files. Every request's path goes into one list through the
 * pre-routing hook. The routed handlers also note path and query into a second list. Both lists
 * share one mutex, because handlers run on the server's threads while tests read the lists from
 * their own.
 */
#ifndef BRENVO_TESTS_COLLECTORS_COLLECTOR_FIXTURES_H_
#define BRENVO_TESTS_COLLECTORS_COLLECTOR_FIXTURES_H_

// The collectors' fixture pages, and a local server that plays the search services with
// them: "/s" the web search (result pages by "pn", related searches with "tn", old
// encyclopedia entries with "cl"), "/search" the shopping search, "/search/word" the live
// encyclopedia, and the sample site's folder under "/".

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "support/http_test_server.h"

namespace brenvo {

inline std::filesystem::path CollectorFixture(const std::string& name) {
  // COLLECTOR_FIXTURES is a macro naming the fixture folder, and the file name is joined under it.
  return std::filesystem::path(COLLECTOR_FIXTURES) / name;
}

inline std::string ReadCollectorFixture(const std::string& name) {
  // Read in binary mode so the fixture bytes reach the parser unchanged, whatever their encoding.
  std::ifstream in(CollectorFixture(name), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class FixtureServices {
 public:
  FixtureServices() {
    auto& s = server_.server();
    s.Get("/s", [this](const httplib::Request& request, httplib::Response& response) {
      Note(request);
      std::string page;
      // Checked in order, cl before tn before pn, so a request carrying cl gets the old entry even
      // if it also has pn. Only pn=0 and pn=10 have pages; pn=20 and above get a page with no
      // results, which the description tests count as failed pages.
      if (request.has_param("cl")) {
        page = ReadCollectorFixture("encyclopedia_old.html");
      } else if (request.has_param("tn")) {
        page = ReadCollectorFixture("related_search.html");
      } else if (request.get_param_value("pn") == "0") {
        page = ReadCollectorFixture("search_page_1.html");
      } else if (request.get_param_value("pn") == "10") {
        page = ReadCollectorFixture("search_page_2.html");
      } else {
        page = "<html><body>nothing</body></html>";
      }
      response.set_content(page, "text/html; charset=utf-8");
    });
    s.Get("/search/word", [this](const httplib::Request& request, httplib::Response& response) {
      Note(request);
      response.set_content(ReadCollectorFixture("encyclopedia_live.html"), "text/html");
    });
    s.Get("/search", [this](const httplib::Request& request, httplib::Response& response) {
      Note(request);
      response.set_content(ReadCollectorFixture("shopping_suggest.html"), "text/html");
    });
    // The pre-routing hook sees every request, including mounted files and paths with no route.
    // Returning Unhandled lets normal routing go on, so the hook only records.
    s.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
      std::lock_guard lock(mutex_);
      paths_.push_back(request.path);
      return httplib::Server::HandlerResponse::Unhandled;
    });
    // Paths that no handler takes are served from the fixtures' site folder.
    s.set_mount_point("/", CollectorFixture("site").string());
    // Started only after all handlers and the mount point are set.
    server_.Start();
  }

  HttpTestServer& server() { return server_; }
  // The server's root address, used as every collector's base.
  std::string Base() const { return server_.Url(""); }
  // The path of every request, whatever it asked for.
  std::size_t RequestsOf(const std::string& path) {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count(paths_.begin(), paths_.end(), path));
  }
  // Counts from the pre-routing list, so mounted file requests are included, unlike in Requests().
  std::size_t RequestCount() {
    std::lock_guard lock(mutex_);
    return paths_.size();
  }
  // Returns a copy taken under the lock, so callers can read it while the server keeps recording.
  std::vector<std::string> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  // Rebuilds the request line from httplib's decoded parameters, which a multimap keeps ordered by
  // key. So "/s?wd=x&pn=10" is noted as "/s?pn=10&wd=x", and non-UTF-8 bytes in a value stay raw.
  void Note(const httplib::Request& request) {
    std::lock_guard lock(mutex_);
    std::string line = request.path;
    if (!request.params.empty()) {
      line += '?';
      for (const auto& [key, value] : request.params) line += key + "=" + value + "&";
      // Drops the '&' left after the last pair; this is reached only when at least one pair was
      // added.
      line.pop_back();
    }
    requests_.push_back(line);
  }

  HttpTestServer server_;
  std::mutex mutex_;
  // Routed requests as path plus query, in arrival order.
  std::vector<std::string> requests_;
  // Bare paths of every request, routed or not.
  std::vector<std::string> paths_;
};

}  // namespace brenvo

#endif  // BRENVO_TESTS_COLLECTORS_COLLECTOR_FIXTURES_H_

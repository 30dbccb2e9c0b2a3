// The web client against servers the tests start on 127.0.0.1: an ordinary one (cpp-httplib)
// for pages, cookies, redirects, POST and HTTPS, and a raw one for servers that misbehave.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <mutex>
#include <string>
#include <thread>

#include "encoding/text_encoding.h"
#include "support/http_test_server.h"
#include "support/raw_http_server.h"
#include "support/temp_folder.h"
#include "web/inet_fetch.h"
#include "web/pause.h"
#include "web/url_tools.h"
#include "web/web_session.h"

namespace brenvo {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The request as the server saw it: method, target, header lines ("name: value" with the
// name in lower case, in the order received) and body.
std::string Echo(const httplib::Request& request) {
  // The first line is the method and the raw target, so tests can match "GET /a?b=1" with the
  // query kept.
  std::string text = request.method + " " + request.target + "\n";
  for (const auto& [name, value] : request.headers) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // cpp-httplib puts these connection-address entries into the request headers. They are skipped
    // because they vary with each connection and were never sent by the client.
    if (lower == "remote_addr" || lower == "remote_port" || lower == "local_addr" ||
        lower == "local_port") {
      continue;
    }
    text += lower + ": " + value + "\n";
  }
  // The blank line before the body lets tests check a POST body with EndsWith("\n\na=1").
  return text + "\n" + request.body;
}

class WebClientTest : public ::testing::Test {
 protected:
  // cpp-httplib tries handlers in registration order. The catch-all "/.*" routes therefore come
  // last, or they would shadow every specific path.
  void SetUp() override {
    auto& server = server_.server();
    server.Get("/set-cookie", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Set-Cookie", "sid=abc123; Path=/");
      response.set_content("ok", "text/plain");
    });
    server.Get("/moved", [](const httplib::Request&, httplib::Response& response) {
      response.status = 302;
      // A relative Location resolved against /moved gives /echo/after?x=1. The catch-all echoes
      // it, which is how the redirect test sees the final target.
      response.set_header("Location", "echo/after?x=1");  // relative to /moved
    });
    server.Get("/utf8", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><head><title>中文标题</title></head><body>正文</body></html>",
                           "text/html");
    });
    server.Get("/gbk-meta", [](const httplib::Request&, httplib::Response& response) {
      // The body is converted by ToAnsiBytes, and its charset is declared only in the meta tag,
      // with no charset in Content-Type.
      response.set_content(
          ToAnsiBytes("<html><head><meta charset=\"gb2312\"><title>简体页</title></head></html>"),
          "text/html");
    });
    server.Get("/gbk-header", [](const httplib::Request&, httplib::Response& response) {
      // Here the charset appears only in the Content-Type header, for the kBodyByResponseCharset
      // case.
      response.set_content(ToAnsiBytes("只在头里说明编码"), "text/html; charset=GBK");
    });
    // Pages that lie about their charset: GBK bodies said to be UTF-8, and the other way.
    server.Get("/lie-meta", [](const httplib::Request&, httplib::Response& response) {
      // The meta tag claims utf-8 over bytes from ToAnsiBytes, so detection must not trust the
      // declaration.
      response.set_content(
          ToAnsiBytes("<html><head><meta charset=\"utf-8\"><title>谎报的页</title></head></html>"),
          "text/html");
    });
    server.Get("/lie-header", [](const httplib::Request&, httplib::Response& response) {
      // The header claims utf-8 over bytes from ToAnsiBytes.
      response.set_content(ToAnsiBytes("头里谎报编码"), "text/html; charset=utf-8");
    });
    server.Get("/lie-gbk", [](const httplib::Request&, httplib::Response& response) {
      // This is the reverse lie: UTF-8 bytes declared as gbk in both the meta tag and the header.
      response.set_content("<html><head><meta charset=\"gbk\"><title>其实是统一码</title></head></html>",
                           "text/html; charset=gbk");
    });
    // The 404 keeps a body because the charset test expects an error page's text to be returned
    // like any other page.
    server.Get("/not-found", [](const httplib::Request&, httplib::Response& response) {
      response.status = 404;
      response.set_content("找不到", "text/plain; charset=utf-8");
    });
    server.Get(R"(/.*)", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(Echo(request), "text/plain");
    });
    server.Post(R"(/.*)", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(Echo(request), "text/plain");
    });
    server_.Start();
  }

  std::string HostPort() const { return "127.0.0.1:" + std::to_string(server_.port()); }

  // A fresh server is built and started by SetUp for each test, so cookies or routes never carry
  // between tests.
  HttpTestServer server_;
};

// The worker-thread path sends the old browser's agent and headers, with the address as given
// as Referer, and asks for the path the address names.
TEST_F(WebClientTest, InetRequestLinesAndHeaders) {
  struct Case {
    std::string url;  // after "127.0.0.1:PORT"
    std::string headers;
    std::string request_line;
    // An empty referer means the caller's own header must be the only Referer line. Otherwise this
    // is the expected value, with PORT as a placeholder.
    std::string referer;  // "" when the caller's own line must be the only one
  };
  // The cases cover a query kept in the request line, an empty path sent as "/", and caller
  // headers whose lower-case referer must stop the client from adding its own.
  const Case cases[] = {
      {"/a?b=1", "", "GET /a?b=1", "127.0.0.1:PORT/a?b=1"},
      {"", "", "GET /", "127.0.0.1:PORT"},
      {"/p", "referer: http://elsewhere/\r\nX-Extra: 1\r\n", "GET /p", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    InetRequest request;
    request.url = HostPort() + c.url;  // no scheme: "http://" goes in front
    request.headers = c.headers;
    std::string headers;
    const std::string body = InetFetchText(request, &headers);
    EXPECT_THAT(body, ::testing::StartsWith(c.request_line + "\n"));
    EXPECT_THAT(body, HasSubstr(std::string("user-agent: ") + kInetAgent + "\n"));
    EXPECT_THAT(body, HasSubstr(std::string("accept: ") + kInetAccept + "\n"));
    EXPECT_THAT(body, HasSubstr("accept-language: zh-cn\n"));
    if (c.referer.empty()) {
      EXPECT_THAT(body, HasSubstr("referer: http://elsewhere/\n"));
      // The HasSubstr above has already found one Referer line, so an equal first and last
      // position means there is exactly one.
      EXPECT_EQ(body.find("referer:"), body.rfind("referer:")) << "a second Referer line";
      EXPECT_THAT(body, HasSubstr("x-extra: 1\n"));
    } else {
      std::string referer = c.referer;
      referer.replace(referer.find("PORT"), 4, std::to_string(server_.port()));
      EXPECT_THAT(body, HasSubstr("referer: " + referer + "\n"));
    }
    // The second argument receives the response head, starting with its status line.
    EXPECT_THAT(headers, ::testing::StartsWith("HTTP/1.1 200"));
  }
}

TEST_F(WebClientTest, InetPostBodiesAndMethods) {
  InetRequest request;
  request.url = server_.Url("/form");
  // The method is given in lower case and still goes out as POST.
  request.method = "post";
  request.body = "a=1";
  std::string body = InetFetchText(request);
  EXPECT_THAT(body, ::testing::StartsWith("POST /form\n"));
  // The length 3 is the byte count of "a=1".
  EXPECT_THAT(body, HasSubstr("content-length: 3\n"));
  EXPECT_THAT(body, HasSubstr("content-type: application/x-www-form-urlencoded\n"));
  EXPECT_THAT(body, ::testing::EndsWith("\n\na=1"));

  // A POST with an empty body still goes out as POST, but with no Content-Type line.
  request.body.clear();
  body = InetFetchText(request);
  EXPECT_THAT(body, ::testing::StartsWith("POST /form\n"));
  EXPECT_THAT(body, Not(HasSubstr("content-type:")));

  // PUT is refused with kUnsupportedMethod and an empty body.
  request.method = "PUT";
  const FetchOutcome outcome = InetFetch(request);
  EXPECT_EQ(outcome.failure, FetchFailure::kUnsupportedMethod);
  EXPECT_TRUE(outcome.body.empty());
}

// A cookie one worker-thread request receives goes with later requests to that host, from any
// thread; the shared-request path keeps its own cookie text instead.
TEST_F(WebClientTest, InetCookiesAreSharedPerHost) {
  InetRequest request;
  request.url = server_.Url("/set-cookie");
  ASSERT_EQ(InetFetchText(request), "ok");
  std::string later;
  // The follow-up runs on another thread, so the cookie must be held per host across threads and
  // not per thread.
  std::thread([&] {
    InetRequest next;
    next.url = server_.Url("/after");
    later = InetFetchText(next);
  }).join();
  EXPECT_THAT(later, HasSubstr("cookie: sid=abc123\n"));

  WebSession session;
  SessionRequest shared;
  shared.url = server_.Url("/after");
  // The WebSession path keeps its own cookie text, so it must not pick up the cookie from the
  // InetFetch path.
  EXPECT_THAT(session.RequestText(shared, kBodyAsAnsi), Not(HasSubstr("cookie:")));
}

TEST_F(WebClientTest, SessionHeadersPostAndCookies) {
  WebSession session;
  SessionRequest request;
  // Surrounding spaces and a missing scheme must still give a request for /page?q=1.
  request.url = "  " + HostPort() + "/page?q=1  ";
  std::string body = session.RequestText(request, kBodyAsAnsi);
  EXPECT_THAT(body, ::testing::StartsWith("GET /page?q=1\n"));
  // Without a referer set, the Referer is the trimmed address with no scheme added.
  EXPECT_THAT(body, HasSubstr("referer: " + HostPort() + "/page?q=1\n"));
  // The form Content-Type goes out on this path even for a GET with no body.
  EXPECT_THAT(body, HasSubstr("content-type: application/x-www-form-urlencoded\n"));
  EXPECT_THAT(body, HasSubstr(std::string("user-agent: ") + kSessionAgent + "\n"));
  EXPECT_THAT(body, Not(HasSubstr("cookie:")));

  // Setting post_text turns the request into a POST, and the explicit referer replaces the default
  // one.
  request.post_text = "k=v";
  request.referer = "http://from.here/";
  body = session.RequestText(request, kBodyAsAnsi);
  EXPECT_THAT(body, ::testing::StartsWith("POST /page?q=1\n"));
  EXPECT_THAT(body, HasSubstr("referer: http://from.here/\n"));
  EXPECT_THAT(body, ::testing::EndsWith("\n\nk=v"));

  // The stored cookies: taken from a response when asked, then handed to a caller whose
  // cookie text is empty; "-1" sends an empty Cookie header.
  SessionRequest login;
  login.url = server_.Url("/set-cookie");
  // Only with update_cookies set are the response's cookies stored in the session.
  login.update_cookies = true;
  session.RequestBytes(login);
  // The whole Set-Cookie value is stored with "; " appended after it.
  EXPECT_EQ(session.StoredCookies(), "sid=abc123; Path=/; ");
  std::string cookies;
  SessionRequest next;
  next.url = server_.Url("/next");
  // The empty caller text receives the stored cookies, and they are sent in that request's Cookie
  // header.
  next.cookies = &cookies;
  EXPECT_THAT(session.RequestText(next, kBodyAsAnsi), HasSubstr("cookie: sid=abc123; Path=/;"));
  EXPECT_EQ(cookies, "sid=abc123; Path=/; ");

  // The ordinary server drops an empty header: the raw one shows the request's head as sent.
  RawHttpServer raw([](RawConnection& c) {
    // The raw server returns the request head as the body, sized by Content-Length, so even an
    // empty header line can be seen.
    const std::string head = c.ReadRequestHead();
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(head.size()) +
           "\r\nConnection: close\r\n\r\n" + head);
  });
  next.url = raw.Url("/next");
  cookies = "-1";
  // The "-1" text produces a Cookie header with nothing after the colon.
  EXPECT_THAT(session.RequestText(next, kBodyAsAnsi), HasSubstr("\r\nCookie:\r\n"));
}

TEST_F(WebClientTest, SessionTextByCharsetCode) {
  WebSession session;
  // The code is either a CharsetCode value cast to int or one of the kBodyAs/kBodyBy constants.
  // Both kinds are passed through the same int parameter.
  struct Case {
    std::string path;
    int code;
    std::string expected;  // a part of the text
  };
  const Case cases[] = {
      {"/utf8", static_cast<int>(CharsetCode::kDetect), "<title>中文标题</title>"},
      {"/utf8", static_cast<int>(CharsetCode::kUtf8), "<title>中文标题</title>"},
      {"/gbk-meta", static_cast<int>(CharsetCode::kDetect), "<title>简体页</title>"},
      {"/gbk-meta", static_cast<int>(CharsetCode::kAnsi), "<title>简体页</title>"},
      {"/gbk-meta", kBodyAsAnsi, "<title>简体页</title>"},
      {"/gbk-header", kBodyByResponseCharset, "只在头里说明编码"},
      {"/utf8", kBodyByResponseCharset, "中文标题"},
      // An error page is a page like any other.
      {"/not-found", static_cast<int>(CharsetCode::kDetect), "找不到"},
      // A declared charset that does not decode the page gives way to GB18030 when that
      // does, and the other way round.
      {"/lie-meta", static_cast<int>(CharsetCode::kDetect), "<title>谎报的页</title>"},
      {"/lie-meta", static_cast<int>(CharsetCode::kUtf8), "<title>谎报的页</title>"},
      {"/lie-header", kBodyByResponseCharset, "头里谎报编码"},
      {"/lie-gbk", static_cast<int>(CharsetCode::kDetect), "<title>其实是统一码</title>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.code));
    SessionRequest request;
    request.url = server_.Url(c.path);
    EXPECT_THAT(session.RequestText(request, c.code), HasSubstr(c.expected));
  }
}

TEST_F(WebClientTest, RedirectsAreFollowedWithRelativeAddresses) {
  InetRequest request;
  request.url = server_.Url("/moved");
  std::string headers;
  // The body shows the redirect target. The head belongs only to the final 200 response, with no
  // trace of the 302.
  EXPECT_THAT(InetFetchText(request, &headers), ::testing::StartsWith("GET /echo/after?x=1\n"));
  EXPECT_THAT(headers, ::testing::StartsWith("HTTP/1.1 200"));
  EXPECT_THAT(headers, Not(HasSubstr("302")));
}

// The title reader's run: a line per address in order, an empty title for a page it could not
// have, the failure counted; a stop before the run reads nothing.
TEST_F(WebClientTest, TitleReaderRunsOverTheAddresses) {
  WebSession session;
  const std::vector<std::string> addresses = {server_.Url("/utf8"), server_.Url("/gbk-meta"),
                                              "http://127.0.0.1:1/"};
  StopFlag stop;
  std::size_t calls = 0;
  // The template's #标题# and #网址# are replaced by each page's title and address. The callback keeps
  // the latest done count.
  const TitleRun run = ReadTitles(session, addresses, 0, 1, "#标题#|#网址#", stop,
                                  [&](const std::string&, std::size_t done) { calls = done; });
  // Each address gives one line ending in CR LF, in input order. The refused page keeps its line
  // but with an empty title, so that line starts with "|".
  EXPECT_EQ(run.text, "中文标题|" + addresses[0] + "\r\n简体页|" + addresses[1] + "\r\n|" +
                          addresses[2] + "\r\n");
  EXPECT_EQ(run.failed, 1);
  EXPECT_EQ(run.reason, "连接被拒绝");
  // The last progress report counts all three addresses, the failed one included.
  EXPECT_EQ(calls, 3u);

  // With the flag already set, the run returns no lines at all.
  stop.Set();
  EXPECT_EQ(ReadTitles(session, addresses, 0, 1, "#标题#", stop, {}).text, "");
}

TEST(WebClientHttps, TrustsOnlyTheGivenCertificates) {
  TempFolder folder;
  // MakeTestCertificate writes cert.pem and key.pem into the folder, and the server serves HTTPS
  // with them.
  ASSERT_TRUE(MakeTestCertificate(folder.path())) << "the openssl tool is needed";
  HttpTestServer server(folder.path() / "cert.pem", folder.path() / "key.pem");
  server.server().Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("secure", "text/plain");
  });
  server.Start();

  // This session is built with the test certificate as its CA file, so it accepts the self-made
  // server certificate.
  WebSession trusting((folder.path() / "cert.pem").string());
  SessionRequest request;
  request.url = server.Url("/");
  EXPECT_EQ(trusting.RequestText(request, kBodyAsAnsi), "secure");

  // The system's store does not know the test's certificate.
  WebSession ordinary;
  FetchOutcome outcome;
  // Failure gives empty text, and the cause is reported through the outcome argument as kTls.
  EXPECT_EQ(ordinary.RequestText(request, kBodyAsAnsi, nullptr, &outcome), "");
  EXPECT_EQ(outcome.failure, FetchFailure::kTls);

  InetRequest inet;
  inet.url = server.Url("/");
  // The InetFetch path takes its trusted certificates from ca_file instead.
  inet.ca_file = (folder.path() / "cert.pem").string();
  EXPECT_EQ(InetFetchText(inet), "secure");
}

// Servers that misbehave: the client ends within its time limit with empty bytes and names
// the reason, on both paths.
TEST(WebClientHostile, EndsEmptyWithTheReason) {
  // Filler lines of about 220 bytes are added until the head is at least kMaxHeaderBytes plus
  // 4096. This puts the block well past the bound before the 2-byte body.
  const std::string huge_headers = [] {
    std::string head = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; head.size() < kMaxHeaderBytes + 4096; ++i) {
      head += "X-Filler-" + std::to_string(i) + ": " + std::string(200, 'a') + "\r\n";
    }
    return head + "Content-Length: 2\r\n\r\nok";
  }();
  struct Case {
    const char* name;
    RawHttpServer::Handler handler;
    FetchFailure failure;
    // Only the timeout cases get a short limit. Size and protocol cases get longer limits, so
    // their expected failure is reached before any timeout can end them.
    double timeout_seconds;
  };
  const Case cases[] = {
      {"never answers",
       [](RawConnection& c) {
         c.ReadRequestHead();
         // The server sleeps 60 seconds against a 1-second limit, so only the timeout can end the
         // request.
         c.Sleep(60'000);
       },
       FetchFailure::kTimeout, 1},
      {"drips a byte a second",
       [](RawConnection& c) {
         c.ReadRequestHead();
         for (const char ch : std::string("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello")) {
           // A 43-byte response at one byte per second outlasts the 1-second limit. The loop ends
           // once Send or Sleep reports false.
           if (!c.Send(std::string(1, ch)) || !c.Sleep(1000)) break;
         }
       },
       FetchFailure::kTimeout, 1},
      {"broken status line",
       [](RawConnection& c) {
         c.ReadRequestHead();
         // The status line does not begin with "HTTP/", so the response cannot be parsed.
         c.Send("HTPT/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
       },
       FetchFailure::kProtocol, 5},
      {"header block beyond the bound",
       [&](RawConnection& c) {
         c.ReadRequestHead();
         c.Send(huge_headers);
       },
       FetchFailure::kTooLarge, 10},
      {"body without end",
       [](RawConnection& c) {
         c.ReadRequestHead();
         // With no Content-Length and Connection: close, the body only ends at close. The 64 KiB
         // chunks keep coming until the server stops, so only the client's size bound ends the
         // transfer.
         if (!c.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) return;
         const std::string chunk(64 * 1024, 'x');
         while (!c.Stopping() && c.Send(chunk)) {
         }
       },
       FetchFailure::kTooLarge, 60},
      {"reset in the middle of the body",
       [](RawConnection& c) {
         c.ReadRequestHead();
         // The response declares 100000 body bytes but delivers 1000 before the connection is
         // reset.
         c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(1000, 'x'));
         c.Sleep(50);
         c.Reset();
       },
       FetchFailure::kProtocol, 5},
      {"redirect loop",
       [](RawConnection& c) {
         c.ReadRequestHead();
         // Every request is answered with a redirect to /again, so following redirects never
         // reaches a final page.
         c.Send("HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0\r\n"
                "Connection: close\r\n\r\n");
       },
       FetchFailure::kRedirects, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer server(c.handler);

    WebSession session;
    SessionRequest request;
    request.url = server.Url("/");
    request.synchronous = true;
    request.timeout_seconds = c.timeout_seconds;
    FetchOutcome outcome;
    EXPECT_EQ(session.RequestText(request, kBodyAsAnsi, nullptr, &outcome), "");
    EXPECT_EQ(outcome.failure, c.failure) << outcome.detail;
    // Reason must give a text for every failure kind in the table.
    EXPECT_FALSE(outcome.Reason().empty());

    InetRequest inet;
    inet.url = server.Url("/");
    // The InetFetch limit is a whole number of seconds. Every timeout_seconds in the table is
    // whole, so the cast loses nothing.
    inet.timeout_seconds = static_cast<int>(c.timeout_seconds);
    const FetchOutcome inet_outcome = InetFetch(inet);
    EXPECT_TRUE(inet_outcome.body.empty());
    EXPECT_EQ(inet_outcome.failure, c.failure) << inet_outcome.detail;
  }
}

TEST(WebClientHostile, RefusedConnection) {
  std::string url;
  {
    // The server's port is taken and then the server is destroyed at the end of the block, so
    // nothing accepts on that address afterwards.
    RawHttpServer gone([](RawConnection&) {});
    url = gone.Url("/");
  }
  InetRequest request;
  request.url = url;
  const FetchOutcome outcome = InetFetch(request);
  EXPECT_EQ(outcome.failure, FetchFailure::kRefused);
  // The refusal reason is the same text the title reader reported for its unreachable page.
  EXPECT_EQ(outcome.Reason(), "连接被拒绝");
}

// A stop ends a transfer that would otherwise wait for its whole limit.
TEST(WebClientStop, StopEndsAWaitingTransfer) {
  RawHttpServer silent([](RawConnection& c) {
    c.ReadRequestHead();
    c.Sleep(60'000);
  });
  StopFlag stop;
  std::thread stopper([&] {
    while (silent.accepted() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop.Set();
  });
  InetRequest request;
  request.url = silent.Url("/");
  // The 60-second limit means only the stop can end the request within the test.
  request.timeout_seconds = 60;
  const FetchOutcome outcome = InetFetch(request, &stop);
  stopper.join();
  EXPECT_EQ(outcome.failure, FetchFailure::kStopped);
  EXPECT_TRUE(outcome.body.empty());

  WebSession session;
  SessionRequest shared;
  shared.url = silent.Url("/");
  session.RequestBytes(shared, &stop);  // already stopped: ends at once
  FetchOutcome again;
  // The text path with a stop flag already set reports kStopped in its outcome.
  session.RequestText(shared, 0, &stop, &again);
  EXPECT_EQ(again.failure, FetchFailure::kStopped);
}

TEST(WebClientPause, EndsAtTheStopFlag) {
  StopFlag stop;
  // The pause returns true when it runs its full 20 ms without a stop. Once the flag is set, even
  // a 60-second pause returns false.
  EXPECT_TRUE(PauseWithStop(20, stop));
  stop.Set();
  EXPECT_FALSE(PauseWithStop(60'000, stop));
}

TEST(WebClientAddress, Normalize) {
  struct Case {
    std::string in;
    std::string out;
  };
  // In order, the cases check a space escaped and a scheme added, trimming with the scheme's and
  // host's case kept and a non-ASCII path escaped as UTF-8, a port kept, a bare host, existing
  // escapes left alone, and blank input becoming an empty string.
  const Case cases[] = {
      {"example.com/a b", "http://example.com/a%20b"},
      {"  HTTPS://Example.com/中  ", "HTTPS://Example.com/%E4%B8%AD"},
      {"host:8080/a?b=1", "http://host:8080/a?b=1"},
      {"host", "http://host"},
      {"http://h/p?q=%41&r", "http://h/p?q=%41&r"},
      {"   ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeAddress(c.in), c.out) << c.in;
  // HostOf lower-cases the host and drops any scheme, port and path.
  EXPECT_EQ(HostOf("WWW.Example.COM:81/x"), "www.example.com");
  EXPECT_EQ(HostOf("https://a.b/c"), "a.b");
}

TEST(WebClientAddress, InternationalHostNamesInAnyLocale) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"http://中文.测试/路", "http://xn--fiq228c.xn--0zwm56d/%E8%B7%AF"},
      {"中文。测试:8080", "http://xn--fiq228c.xn--0zwm56d:8080"},
      {"https://user@bücher.de/?q=中", "https://user@xn--bcher-kva.de/?q=%E4%B8%AD"},
      {"http://例子.com#x", "http://xn--fsqu00a.com#x"},
      {"http://[::1]:81/", "http://[::1]:81/"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeAddress(c.in), c.out) << c.in;
  EXPECT_EQ(AsciiHostName("a.b"), "a.b");
  // Bytes that are not valid UTF-8 give no host name at all.
  EXPECT_EQ(AsciiHostName("\xE4\xB8"), std::nullopt);

  // Through a proxy the host is sent as the request names it: in its DNS form even in the
  // C locale, where libcurl's own conversion fails.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  // The locale is switched to C for the proxied request, and the saved name lets it be put back
  // afterwards.
  std::setlocale(LC_ALL, "C");
  std::string seen;
  // The handler runs on the server's thread, so the mutex guards the request line it records for
  // this thread to check.
  std::mutex mutex;
  RawHttpServer proxy([&](RawConnection& connection) {
    const std::string head = connection.ReadRequestHead();
    {
      std::lock_guard lock(mutex);
      // Only the request line is kept. Through a proxy it carries the absolute address, host
      // included.
      seen = head.substr(0, head.find("\r\n"));
    }
    connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  });
  WebSession session;
  SessionRequest request;
  request.url = "http://中文.测试/页";
  request.proxy = "127.0.0.1:" + std::to_string(proxy.port());
  const FetchOutcome outcome = session.Request(request);
  // The locale is restored before any check, so a failed expectation cannot leave later tests in
  // the C locale.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_TRUE(outcome.ok()) << outcome.detail;
  EXPECT_EQ(outcome.body, "ok");
  std::lock_guard lock(mutex);
  EXPECT_EQ(seen, "GET http://xn--fiq228c.xn--0zwm56d/%E9%A1%B5 HTTP/1.1");
}

TEST(WebClientAddress, OtherSchemesAreRefused) {
  InetRequest request;
  request.url = "ftp://127.0.0.1/file";
  // Neither ftp nor file addresses are fetched, and both report kBadAddress.
  EXPECT_EQ(InetFetch(request).failure, FetchFailure::kBadAddress);
  request.url = "file:///etc/passwd";
  EXPECT_EQ(InetFetch(request).failure, FetchFailure::kBadAddress);
}

}  // namespace
}  // namespace brenvo

// The web client on any response: a raw server on 127.0.0.1 sends the fuzzed bytes as the
// whole reply and closes, and both request paths (the shared session and the worker-thread
// fetch) end within their short time limit with a body or a failure that names its reason,
// never both. The server is also the proxy of every request, so a redirect to any address
// comes back to it: nothing leaves the machine.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/utf8.h"
#include "fuzz/fuzz_support.h"
#include "support/raw_http_server.h"
#include "web/http_transfer.h"
#include "web/inet_fetch.h"
#include "web/web_session.h"

namespace {

using brenvo::fuzz::Check;

std::mutex reply_mutex;
std::string reply;

void Answer(brenvo::RawConnection& connection) {
  connection.ReadRequestHead();
  std::string bytes;
  {
    std::lock_guard lock(reply_mutex);
    bytes = reply;
  }
  connection.Send(bytes);
}

// The server keeps a thread per connection until it goes, so a fresh one now and then.
brenvo::RawHttpServer& Server() {
  static std::unique_ptr<brenvo::RawHttpServer> server;
  static int uses = 0;
  if (!server || ++uses % 200 == 0) {
    server.reset();
    server = std::make_unique<brenvo::RawHttpServer>(&Answer);
  }
  return *server;
}

void CheckOutcome(const brenvo::FetchOutcome& outcome) {
  if (outcome.ok()) {
    Check(outcome.Reason().empty(), "a fetch that worked has no failure text");
    Check(outcome.body.size() <= brenvo::kMaxBodyBytes, "a body stays within its bound");
  } else {
    Check(outcome.body.empty(), "a failed fetch gives no body");
    Check(!outcome.Reason().empty(), "a failed fetch names its reason");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::lock_guard lock(reply_mutex);
    reply.assign(reinterpret_cast<const char*>(data), size);
  }
  brenvo::RawHttpServer& server = Server();
  const std::string proxy = "127.0.0.1:" + std::to_string(server.port());

  // A session of its own per input, so that each input stands alone: one session over many
  // inputs reuses connections from input to input (libcurl 7.88.1 was once caught reading
  // freed memory there after a run of broken replies, not reproducible from one input).
  brenvo::WebSession session;
  brenvo::SessionRequest request;
  request.url = server.Url("/page");
  request.proxy = proxy;
  request.synchronous = true;
  request.timeout_seconds = 10;
  request.update_cookies = true;
  brenvo::FetchOutcome outcome;
  const std::string text =
      session.RequestText(request, brenvo::kBodyByResponseCharset, nullptr, &outcome);
  Check(brenvo::IsValidUtf8(text), "a page reads as valid UTF-8 text");
  Check(outcome.failure != brenvo::FetchFailure::kTimeout, "a reply that ends ends the fetch");
  CheckOutcome(outcome);

  brenvo::InetRequest inet;
  inet.url = server.Url("/other");
  inet.proxy = proxy;
  inet.timeout_seconds = 10;
  const brenvo::FetchOutcome fetched = brenvo::InetFetch(inet);
  Check(fetched.failure != brenvo::FetchFailure::kTimeout, "a reply that ends ends the fetch");
  CheckOutcome(fetched);
  return 0;
}

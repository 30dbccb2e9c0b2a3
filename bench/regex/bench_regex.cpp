// scripts/bench regex: RegexObject::Execute (ECMAScript translation, global matching with
// UTF-16 offsets, group lists) over 64 MB of generated Chinese web text, compared in the same
// run with a bare PCRE2 JIT loop running the equivalent native pattern over the same text
// and only counting matches: the ceiling the service wraps. Single-threaded, timed by the
// thread's processor time (the least of five runs), which a busy machine changes little.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/sample_text.h"
#include "common/timing.h"
#include "core/random.h"
#include "core/utf8.h"
#include "regex/regex_object.h"

namespace brenvo {
namespace {

using bench::Clock;

std::size_t BarePcre2(std::string_view native, std::string_view text) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(native.data()), native.size(),
                                   PCRE2_UTF | PCRE2_CASELESS, &error, &offset, nullptr);
  if (code == nullptr) return 0;
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  std::size_t count = 0;
  std::size_t start = 0;
  while (start <= text.size() &&
         pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start,
                     PCRE2_NO_UTF_CHECK, data, nullptr) >= 0) {
    ++count;
    start = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
  }
  pcre2_match_data_free(data);
  pcre2_code_free(code);
  return count;
}

}  // namespace
}  // namespace brenvo

int main() {
  using namespace brenvo;
  Random random(7);
  const std::string text = bench::SampleWebText(random, 64u << 20);
  struct Workload {
    const char* name;
    const char* ecmascript;
    const char* native;
  };
  const Workload workloads[] = {
      {"hanzi", R"re([\u4e00-\u9fa5]{2,})re", R"re([\x{4e00}-\x{9fa5}]{2,})re"},
      {"links", R"re(href="([^"]+)"[^>]*>(.*?)</a>)re",
       R"re(href="([^"]+)"[^>]*>([^\n\r]*?)</a>)re"},
      {"lines", R"re(^.*\d.*$)re", R"re((?m)^[^\n\r]*\d[^\n\r]*(?=[\n\r]|\z))re"},
  };
  Clock::duration ours_total{};
  Clock::duration bare_total{};
  std::size_t bytes_total = 0;
  for (const Workload& w : workloads) {
    RegexObject regex;
    regex.Create(w.ecmascript);
    int ours_count = 0;
    std::size_t bare_count = 0;
    const auto ours = bench::LeastThreadTimeOf(5, [&] { ours_count = regex.Execute(text); });
    const auto bare = bench::LeastThreadTimeOf(5, [&] { bare_count = BarePcre2(w.native, text); });
    std::printf("%-6s %9d matches %8.1f MB/s   bare PCRE2 %9zu matches %8.1f MB/s\n", w.name,
                ours_count, bench::MegabytesPerSecond(text.size(), ours), bare_count,
                bench::MegabytesPerSecond(text.size(), bare));
    ours_total += ours;
    bare_total += bare;
    bytes_total += text.size();
  }
  const double ours_rate = bench::MegabytesPerSecond(bytes_total, ours_total);
  const double bare_rate = bench::MegabytesPerSecond(bytes_total, bare_total);
  std::printf("regex: %.1f MB/s vs bare PCRE2 JIT loop: %.1f MB/s ratio %.2f\n", ours_rate,
              bare_rate, ours_rate / bare_rate);
  return 0;
}

// scripts/bench gb18030: the system code page both ways (ToAnsiBytes, then FromAnsiBytes)
// over 100 MB of generated Chinese web text, compared in the same run with glibc's iconv
// doing the same two conversions in single calls into buffers sized in advance (its best
// case). Figures are MB of UTF-8 text per second for the round trip; single-threaded.
#include <iconv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/sample_text.h"
#include "common/timing.h"
#include "core/random.h"
#include "core/utf8.h"
#include "encoding/text_encoding.h"

namespace brenvo {
namespace {

using bench::Clock;

std::string IconvWhole(std::string_view in, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  std::string out(in.size() * 2 + 16, '\0');
  char* in_ptr = const_cast<char*>(in.data());
  std::size_t in_left = in.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace
}  // namespace brenvo

int main() {
  using namespace brenvo;
  Random random(5);
  const std::string text = bench::SampleArticleText(random, 100u << 20);
  std::string ours_back;
  std::string iconv_back;
  std::size_t ansi_size = 0;
  const auto ours = bench::BestOf(3, [&] {
    const std::string ansi = ToAnsiBytes(text);
    ansi_size = ansi.size();
    ours_back = FromAnsiBytes(ansi);
  });
  const auto baseline = bench::BestOf(3, [&] {
    const std::string ansi = IconvWhole(text, "UTF-8", "GB18030");
    iconv_back = IconvWhole(ansi, "GB18030", "UTF-8");
  });
  const bool same = ours_back == text && iconv_back == text;
  std::printf("%zu MB of text, %zu MB in GB18030; both round trips %s\n", text.size() >> 20,
              ansi_size >> 20, same ? "exact" : "DIFFER");
  const double ours_rate = bench::MegabytesPerSecond(text.size(), ours);
  const double baseline_rate = bench::MegabytesPerSecond(text.size(), baseline);
  std::printf("gb18030: %.1f MB/s vs glibc iconv: %.1f MB/s ratio %.2f\n", ours_rate, baseline_rate,
              ours_rate / baseline_rate);
  return same ? 0 : 1;
}

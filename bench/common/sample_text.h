#ifndef BRENVO_BENCH_COMMON_SAMPLE_TEXT_H_
#define BRENVO_BENCH_COMMON_SAMPLE_TEXT_H_

// Generated Chinese text for the benchmarks, the same for every run with the same seed.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/random.h"
#include "core/utf8.h"

namespace brenvo::bench {

inline void AppendHanzi(std::string& text, Random& random) {
  AppendUtf8(text, static_cast<char32_t>(0x4E00 + random.Below(0x51A6)));
}

// Web-page-like text: short words and punctuation, now and then a link, a run of ASCII or a
// line end (what regular expressions are usually run over).
inline std::string SampleWebText(Random& random, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 256);
  const std::string_view punctuation[] = {"，", "。", "！", "：", "、"};
  while (text.size() < bytes) {
    const auto words = random.IntBetween(3, 12);
    for (std::int64_t w = 0; w < words; ++w) {
      const auto chars = random.IntBetween(1, 6);
      for (std::int64_t c = 0; c < chars; ++c) AppendHanzi(text, random);
      text += punctuation[random.Below(5)];
    }
    switch (random.Below(4)) {
      case 0:
        text += "<a href=\"http://www.example.com/news/" + std::to_string(random.Below(100000)) +
                ".html\" target=\"_blank\">";
        AppendHanzi(text, random);
        text += "</a>";
        break;
      case 1:
        text += " Brenvo 2026 version " + std::to_string(random.Below(100)) + " ";
        break;
      default:
        text += "\r\n";
        break;
    }
  }
  return text;
}

// Article-like text: sentences of 4 to 30 characters with punctuation, a paragraph tag or a
// line end now and then (what conversions of whole files see).
inline std::string SampleArticleText(Random& random, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 256);
  const std::string_view punctuation[] = {"，", "。", "！", "：", "、", "“", "”"};
  while (text.size() < bytes) {
    const auto chars = random.IntBetween(4, 30);
    for (std::int64_t c = 0; c < chars; ++c) AppendHanzi(text, random);
    text += punctuation[random.Below(7)];
    switch (random.Below(6)) {
      case 0:
        text += "<p class=\"news\">Brenvo " + std::to_string(random.Below(10000)) + "</p>";
        break;
      case 1:
        text += "\r\n";
        break;
      default:
        break;
    }
  }
  return text;
}

}  // namespace brenvo::bench

#endif  // BRENVO_BENCH_COMMON_SAMPLE_TEXT_H_

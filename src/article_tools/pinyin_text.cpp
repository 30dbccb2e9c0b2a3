/*
 * Turns text into pinyin line by line. Each line is cut into UTF-8 characters. Each character that
 * HanziPinyin maps is replaced by its syllable, cased by the options and perhaps cut to its first
 * letter, with spaces around it; other characters are kept. Every line ends in CR LF. With
 * letters_only, a regex then strips everything but ASCII letters, plus spaces or line breaks
 * unless they are kept.
 */
#include "article_tools/pinyin_text.h"

#include <vector>

#include "core/split_text.h"
#include "core/utf8.h"
#include "encoding/pinyin.h"
#include "regex/regex_object.h"

namespace brenvo {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string TextToPinyin(std::string_view text, const PinyinOptions& options) {
  constexpr char kSeparator = ' ';
  std::string out;
  // Counts converted characters over the whole text, not per line, so kFirstOfText capitalises
  // only the text's first syllable.
  std::size_t converted = 0;
  std::vector<std::string_view> lines = SplitTextViews(text, "\n");
  for (std::string_view line : lines) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::vector<std::string_view> chars;
    for (std::size_t pos = 0; pos < line.size();) {
      const std::size_t start = pos;
      DecodeUtf8At(line, pos);
      chars.push_back(line.substr(start, pos - start));
    }
    bool previous_converted = false;
    for (std::size_t e = 0; e < chars.size(); ++e) {
      std::string p = HanziPinyin(chars[e]);
      if (p.empty()) {
        out.append(chars[e]);
        previous_converted = false;
        continue;
      }
      ++converted;
      if (options.letter_case == PinyinCase::kEachCapitalised ||
          (options.letter_case == PinyinCase::kFirstOfText && converted == 1)) {
        p[0] = Upper(p[0]);
      } else if (options.letter_case == PinyinCase::kUpper) {
        for (char& c : p) c = Upper(c);
      }
      if (options.first_letters) p.resize(1);
      // A space goes before a syllable that follows kept text, and after any syllable not last on
      // its line: "a中文" gives "a zhong wen".
      if (e > 0 && !previous_converted) out += kSeparator;
      out += p;
      if (e + 1 < chars.size()) out += kSeparator;
      previous_converted = true;
    }
    out += kCrLf;
  }
  if (options.letters_only) {
    std::string pattern = "[^a-zA-Z";
    if (options.keep_spaces) pattern += ' ';
    if (options.keep_line_breaks) pattern += "\\r\\n";
    pattern += ']';
    RegexObject regex;
    regex.Create(pattern);
    out = regex.Replace(out, "");
  }
  return out;
}

}  // namespace brenvo

#ifndef BRENVO_ARTICLE_TOOLS_PINYIN_TEXT_H_
#define BRENVO_ARTICLE_TOOLS_PINYIN_TEXT_H_

// The pinyin window's rule: Chinese characters to pinyin letters, with the window's case and
// first-letter choices, and the clean-up that keeps only letters.

#include <string>
#include <string_view>

namespace brenvo {

// "首字母大写", "拼音首大写", "全部大写", "全部小写".
enum class PinyinCase { kFirstOfText = 1, kEachCapitalised = 2, kUpper = 3, kLower = 4 };

struct PinyinOptions {
  PinyinCase letter_case = PinyinCase::kFirstOfText;
  bool first_letters = false;     // "首拼模式"
  bool letters_only = false;      // "清除非字母"
  bool keep_spaces = false;       // "保留空格"
  bool keep_line_breaks = false;  // "保留换行"
};

// Each line of `text` with its characters in pinyin, every line followed by CR LF.
std::string TextToPinyin(std::string_view text, const PinyinOptions& options);

}  // namespace brenvo

#endif  // BRENVO_ARTICLE_TOOLS_PINYIN_TEXT_H_

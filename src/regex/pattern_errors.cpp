#include "regex/pattern_errors.h"

#include "regex/regex_object.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace brenvo {
namespace {

struct ErrorText {
  int code;
  std::string_view text;
};

constexpr ErrorText kErrorTexts[] = {
    {PCRE2_ERROR_MISSING_SQUARE_BRACKET, "缺少右方括号 ]"},
    {PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS, "缺少右括号 )"},
    {PCRE2_ERROR_UNMATCHED_CLOSING_PARENTHESIS, "多余的右括号 )，前面没有与之对应的左括号"},
    {PCRE2_ERROR_MISSING_COMMENT_CLOSING, "注释 (?# 缺少右括号 )"},
    {PCRE2_ERROR_MISSING_CONDITION_CLOSING, "条件分组缺少右括号 )"},
    {PCRE2_ERROR_QUANTIFIER_INVALID, "限定符前面没有可重复的内容"},
    {PCRE2_ERROR_END_BACKSLASH, "表达式以单独的反斜杠 \\ 结尾"},
    {PCRE2_ERROR_UNKNOWN_ESCAPE, "无法识别的转义字符"},
    {PCRE2_ERROR_UNSUPPORTED_ESCAPE_SEQUENCE, "不支持的转义字符"},
    {PCRE2_ERROR_ESCAPE_INVALID_IN_CLASS, "方括号中的转义字符无效"},
    {PCRE2_ERROR_INVALID_HEXADECIMAL, "十六进制转义无效"},
    {PCRE2_ERROR_MISSING_OCTAL_OR_HEX_DIGITS, "转义缺少八进制或十六进制数字"},
    {PCRE2_ERROR_CODE_POINT_TOO_BIG, "转义的字符编码太大"},
    {PCRE2_ERROR_CLASS_RANGE_ORDER, "方括号中的范围顺序颠倒，起始字符大于结束字符"},
    {PCRE2_ERROR_CLASS_INVALID_RANGE, "方括号中的范围无效"},
    {PCRE2_ERROR_QUANTIFIER_OUT_OF_ORDER, "{} 中的次数顺序颠倒，最少次数大于最多次数"},
    {PCRE2_ERROR_QUANTIFIER_TOO_BIG, "{} 中的次数太大"},
    {PCRE2_ERROR_BAD_SUBPATTERN_REFERENCE, "引用了不存在的分组"},
    {PCRE2_ERROR_INVALID_AFTER_PARENS_QUERY, "(? 后面的字符无效"},
    {PCRE2_ERROR_LOOKBEHIND_NOT_FIXED_LENGTH, "后行断言中的内容长度不固定"},
    {PCRE2_ERROR_PARENTHESES_NEST_TOO_DEEP, "括号嵌套太深"},
    {PCRE2_ERROR_PATTERN_TOO_LARGE, "表达式太长"},
    {PCRE2_ERROR_MISSING_NAME_TERMINATOR, "分组名缺少结束的 >"},
    {PCRE2_ERROR_DUPLICATE_SUBPATTERN_NAME, "分组名重复"},
    {PCRE2_ERROR_INVALID_SUBPATTERN_NAME, "分组名无效"},
};

}  // namespace

std::optional<std::string_view> ChinesePatternError(int pcre2_error_code) {
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.code == pcre2_error_code) return entry.text;
  }
  return std::nullopt;
}

std::string PatternErrorText(int pcre2_error_code, std::string_view pcre2_message) {
  return std::string(ChinesePatternError(pcre2_error_code).value_or(pcre2_message));
}

std::string InvalidPatternText(std::string_view reason, std::size_t offset) {
  return "表达式有误：" + std::string(reason) + "（位置 " + std::to_string(offset) + "）";
}

std::optional<std::string> InvalidPatternText(const RegexObject& regex) {
  if (regex.PatternValid()) return std::nullopt;
  return InvalidPatternText(regex.ErrorMessage(), regex.ErrorOffset());
}

}  // namespace brenvo

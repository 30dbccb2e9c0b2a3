#include "regex_assistant/reference_lists.h"

#include "core/split_text.h"

namespace brenvo {
namespace {

// Expressions as stored, with single backslashes.
constexpr std::string_view kClassicExpressions =
    "*** 网页 ***\r\n"
    R"RX(匹配HTML标记::<(\S*?)[^>]*>.*?</\1>|<.*? />)RX"
    "\r\n"
    R"RX(匹配链接地址::href *= *['"]*(\S+)["'])RX"
    "\r\n"
    R"RX(匹配链接地址及标题::\<a href *= *['"]*(\S+)["'].*\>(.[^\<]*)?\</a>)RX"
    "\r\n"
    R"RX(匹配网址URL::[a-zA-z]+://[^\s]*)RX"
    "\r\n"
    R"RX(匹配IP地址::\d+\.\d+\.\d+\.\d+)RX"
    "\r\n"
    R"RX(匹配Email地址::\w+([-+.]\w+)*@\w+([-.]\w+)*\.\w+([-.]\w+)*)RX"
    "\r\n"
    R"RX(匹配图片引用地址::\<img.*src *= *['"]*(\S+)["'].*\>)RX"
    "\r\n"
    R"RX(匹配帐号是否合法::^[a-zA-Z][a-zA-Z0-9_]{4,15}$)RX"
    "\r\n"
    "*** 号码 ***\r\n"
    R"RX(匹配国内电话号码::\d{3}-\d{8}|\d{4}-\d{7})RX"
    "\r\n"
    R"RX(匹配腾讯QQ号::[1-9][0-9]{4,})RX"
    "\r\n"
    R"RX(匹配中国邮政编码::[1-9]\d{5}(?!\d))RX"
    "\r\n"
    R"RX(匹配身份证::\d{15}|\d{18})RX"
    "\r\n"
    "*** 字符 ***\r\n"
    R"RX(匹配中文字符::[\u4e00-\u9fa5])RX"
    "\r\n"
    R"RX(匹配双字节字符::[^\x00-\xff])RX"
    "\r\n"
    R"RX(匹配空白行::\n\s*\r)RX"
    "\r\n"
    R"RX(匹配首尾空白字符::^\s*|\s*$)RX"
    "\r\n"
    R"RX(匹配多行文本::开头([\s\S]*?)结尾)RX"
    "\r\n"
    "*** 英文 ***\r\n"
    R"RX(匹配26字母英文单词::^[A-Za-z]+$)RX"
    "\r\n"
    R"RX(匹配26字母大写英文单词::^[A-Z]+$)RX"
    "\r\n"
    R"RX(匹配26字母小写英文单词::^[a-z]+$)RX"
    "\r\n"
    R"RX(匹配包含数字的26字母英文单词::^[A-Za-z0-9]+$)RX"
    "\r\n"
    R"RX(匹配英文单词(包含数字、下划线)::^\w+$)RX"
    "\r\n"
    "*** 数字 ***\r\n"
    R"RX(匹配正整数::^[1-9]\d*$)RX"
    "\r\n"
    R"RX(匹配负整数::^-[1-9]\d*$)RX"
    "\r\n"
    R"RX(匹配整数::^-?[1-9]\d*$)RX"
    "\r\n"
    R"RX(匹配非负整数(正整数 + 0)::^[1-9]\d*|0$)RX"
    "\r\n"
    R"RX(匹配非正整数(负整数 + 0)::^-[1-9]\d*|0$)RX"
    "\r\n"
    R"RX(匹配正浮点数::^[1-9]\d*\.\d*|0\.\d*[1-9]\d*$)RX"
    "\r\n"
    R"RX(匹配负浮点数::^-([1-9]\d*\.\d*|0\.\d*[1-9]\d*)$)RX"
    "\r\n"
    // Any decimal with a fractional part, signed or not (zero included).
    R"RX(匹配浮点数::^-?([1-9]\d*\.\d*|0\.\d*[1-9]\d*|0?\.0+|0)$)RX"
    "\r\n"
    R"RX(匹配非负浮点数(正浮点数 + 0)::^[1-9]\d*\.\d*|0\.\d*[1-9]\d*|0?\.0+|0$)RX"
    "\r\n"
    R"RX(匹配非正浮点数(负浮点数 + 0)::^(-([1-9]\d*\.\d*|0\.\d*[1-9]\d*))|0?\.0+|0$)RX";

constexpr std::string_view kSyntaxReference =
    R"RX(\::把下一个字符标记为特殊字符、原义字符、向后引用或八进制转义。例如 \n 匹配换行符，\\ 匹配反斜杠本身，\( 匹配左括号。)RX"
    "\r\n"
    R"RX(^::匹配输入文本的开头；勾选“匹配多行”后也匹配每一行的开头。例如 ^abc 只匹配行首的 abc。)RX"
    "\r\n"
    R"RX($::匹配输入文本的结尾；勾选“匹配多行”后也匹配每一行的结尾。例如 abc$ 只匹配行尾的 abc。)RX"
    "\r\n"
    R"RX(*::匹配前面的子表达式零次或多次，等价于 {0,}。例如 zo* 能匹配 z、zo 和 zoo。)RX"
    "\r\n"
    R"RX(+::匹配前面的子表达式一次或多次，等价于 {1,}。例如 zo+ 能匹配 zo 和 zoo，但不能匹配 z。)RX"
    "\r\n"
    R"RX(?::匹配前面的子表达式零次或一次，等价于 {0,1}；跟在其他量词后面时表示尽量少匹配。例如 do(es)? 匹配 do 或 does。)RX"
    "\r\n"
    R"RX(.::匹配除换行符 \n 和回车符 \r 之外的任何单个字符。要匹配包括换行在内的任意字符，可用 [\s\S]。)RX"
    "\r\n"
    R"RX((pattern)::匹配 pattern 并捕获结果，结果列在“子文本”列中，也可在替换表达式中用 $1…$99 引用。要匹配括号本身，写 \( 和 \)。)RX"
    "\r\n"
    R"RX(x|y::匹配 x 或 y。例如 z|food 匹配 z 或 food，(z|f)ood 匹配 zood 或 food。)RX"
    "\r\n"
    R"RX({n}::n 是非负整数，恰好匹配 n 次。例如 o{2} 不匹配 Bob 中的 o，但匹配 food 中的两个 o。)RX"
    "\r\n"
    R"RX({n,}::n 是非负整数，至少匹配 n 次。例如 o{2,} 匹配 foooood 中所有的 o；o{1,} 等价于 o+。)RX"
    "\r\n"
    R"RX({n,m}::n 和 m 是非负整数且 n <= m，最少匹配 n 次、最多匹配 m 次。例如 o{1,3} 匹配 fooooood 中的前三个 o。)RX"
    "\r\n"
    R"RX([xyz]::字符集合，匹配其中任意一个字符。例如 [abc] 匹配 plain 中的 a。)RX"
    "\r\n"
    R"RX([^xyz]::负值字符集合，匹配不在其中的任意一个字符。例如 [^abc] 匹配 plain 中的 p。)RX"
    "\r\n"
    R"RX([a-z]::字符范围，匹配指定范围内的任意字符。例如 [a-z] 匹配任意小写字母，[\u4e00-\u9fa5] 匹配汉字。)RX"
    "\r\n"
    R"RX([^m-z]::负值字符范围，匹配不在指定范围内的任意字符。例如 [^m-z] 匹配 m 到 z 以外的字符。)RX"
    "\r\n"
    R"RX(\b::匹配单词边界，即单词与空格等之间的位置。例如 er\b 匹配 never 中的 er，但不匹配 verb 中的 er。)RX"
    "\r\n"
    R"RX(\B::匹配非单词边界。例如 er\B 匹配 verb 中的 er，但不匹配 never 中的 er。)RX"
    "\r\n"
    R"RX(\d::匹配一个数字字符，等价于 [0-9]。)RX"
    "\r\n"
    R"RX(\D::匹配一个非数字字符，等价于 [^0-9]。)RX"
    "\r\n"
    R"RX(\f::匹配换页符，等价于 \x0c。)RX"
    "\r\n"
    R"RX(\n::匹配换行符，等价于 \x0a。)RX"
    "\r\n"
    R"RX(\r::匹配回车符，等价于 \x0d。Windows 文本的行尾是 \r\n。)RX"
    "\r\n"
    R"RX(\s::匹配任何空白字符，包括空格、制表符、换页符和换行符等。)RX"
    "\r\n"
    R"RX(\S::匹配任何非空白字符，等价于 [^\s]。)RX"
    "\r\n"
    R"RX(\t::匹配制表符，等价于 \x09。)RX"
    "\r\n"
    R"RX(\v::匹配垂直制表符，等价于 \x0b。)RX"
    "\r\n"
    R"RX(\w::匹配字母、数字或下划线，等价于 [A-Za-z0-9_]。)RX"
    "\r\n"
    R"RX(\W::匹配字母、数字和下划线以外的字符，等价于 [^A-Za-z0-9_]。)RX"
    "\r\n"
    R"RX(\num::向后引用，num 是正整数，匹配第 num 个捕获组已匹配的文本。例如 (.)\1 匹配两个连续相同的字符。)RX"
    "\r\n"
    R"RX(\n::八进制转义，n 是一到三位八进制数。例如 \11 匹配制表符，\101 匹配 A。)RX";

}  // namespace

std::vector<ReferenceEntry> ParseReferenceLines(std::string_view stored) {
  std::vector<ReferenceEntry> entries;
  for (std::string_view line : SplitTextViews(stored, "\r\n")) {
    ReferenceEntry entry;
    const std::size_t mark = line.find("::");
    if (mark == std::string_view::npos) {
      entry.name = line;
      entry.is_header = true;
    } else {
      entry.name = line.substr(0, mark);
      entry.text = line.substr(mark + 2);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

const std::vector<ReferenceEntry>& ClassicExpressions() {
  static const std::vector<ReferenceEntry> entries = ParseReferenceLines(kClassicExpressions);
  return entries;
}

const std::vector<ReferenceEntry>& SyntaxReference() {
  static const std::vector<ReferenceEntry> entries = ParseReferenceLines(kSyntaxReference);
  return entries;
}

}  // namespace brenvo

#include "regex_assistant/tutorials.h"

#include <fstream>
#include <string_view>

#include "core/file_io.h"
#include "encoding/text_encoding.h"

namespace brenvo {
namespace {

constexpr std::string_view kBeginnerName = "正则表达式30分钟入门教程.htm";
constexpr std::string_view kIntroductionName = "揭开正则表达式的神秘面纱.txt";

constexpr std::string_view kBeginnerHtml = R"HTML(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="UTF-8"><title>正则表达式入门</title>
<style>body{font-family:sans-serif;max-width:46em;margin:2em auto;line-height:1.6}
code,pre{background:#f2f2f2;padding:0 .2em}table{border-collapse:collapse}
td,th{border:1px solid #ccc;padding:.2em .6em}</style></head><body>
<h1>正则表达式入门</h1>
<p>正则表达式是描述文本规律的小语言：用它可以从大量文字中找出符合规律的部分（提取），
或把它们换成别的文字（替换）。在 Rexolo 中，左边输入文本，下面输入表达式，结果立即列出。</p>
<h2>1. 普通字符</h2>
<p>字母、数字和汉字就代表它们自己。表达式 <code>正则</code> 在“学习正则表达式”中找到“正则”两个字。</p>
<h2>2. 元字符</h2>
<table><tr><th>写法</th><th>含义</th></tr>
<tr><td><code>.</code></td><td>除换行以外的任意一个字符</td></tr>
<tr><td><code>\d</code></td><td>一个数字</td></tr>
<tr><td><code>\w</code></td><td>一个字母、数字或下划线</td></tr>
<tr><td><code>\s</code></td><td>一个空白字符</td></tr>
<tr><td><code>^</code> <code>$</code></td><td>文本（勾选“匹配多行”时为每行）的开头和结尾</td></tr>
<tr><td><code>[abc]</code></td><td>a、b、c 中的任意一个</td></tr>
<tr><td><code>[\u4e00-\u9fa5]</code></td><td>一个常用汉字</td></tr></table>
<h2>3. 重复</h2>
<p><code>*</code> 零次或多次，<code>+</code> 一次或多次，<code>?</code> 零次或一次，
<code>{n,m}</code> n 到 m 次。例如 <code>\d{6}</code> 匹配六位邮政编码，
<code>[\u4e00-\u9fa5]{2,}</code> 匹配两个以上连续的汉字。</p>
<p>在重复后面加 <code>?</code> 表示尽量少匹配：<code>&lt;b&gt;.*?&lt;/b&gt;</code>
对每一对粗体标记各匹配一次，而 <code>&lt;b&gt;.*&lt;/b&gt;</code> 会从第一个一直匹配到最后一个。</p>
<h2>4. 分组与引用</h2>
<p>用圆括号把一部分括起来，就成了一个捕获组，它的内容列在“子文本”列中。
例如 <code>href="([^"]+)"</code> 的第一组就是链接地址。替换时用 <code>$1</code>、<code>$2</code>
引用各组，<code>$&amp;</code> 引用整个匹配。表达式中用 <code>\1</code> 引用前面的组：
<code>(\w)\1</code> 找出两个相同的连续字符。</p>
<h2>5. 选择与断言</h2>
<p><code>猫|狗</code> 匹配“猫”或“狗”。<code>\d+(?=元)</code> 只匹配后面跟着“元”的数字，
<code>\d+(?!元)</code> 则相反。</p>
<h2>6. 转义</h2>
<p>要匹配元字符本身，在前面加反斜杠：<code>\.</code> 匹配句点，<code>\(</code> 匹配左括号，
<code>\\</code> 匹配反斜杠。</p>
<h2>7. 批处理</h2>
<p>点击“批处理..”选择文件夹（右键点击选择文件），表达式会应用到每个文件，
结果写入旁边的“批量提取结果”或“批量替换结果”文件夹，原文件不会被改动。
提取结果每行的格式由结果列表的“复制”模板决定：<code>##</code> 序号，<code>#0</code> 匹配文本，
<code>#1</code>、<code>#2</code> …… 各子文本。</p>
</body></html>
)HTML";

constexpr std::string_view kIntroductionText =
    "揭开正则表达式的神秘面纱\r\n"
    "========================\r\n"
    "\r\n"
    "一、正则表达式是什么\r\n"
    "正则表达式用一串字符描述一类文本。编辑器里的“查找”只能找一段固定的文字，\r\n"
    "而正则表达式可以说“三个数字、一个横线、再八个数字”（\\d{3}-\\d{8}），\r\n"
    "于是所有这种样子的电话号码都能一次找到。\r\n"
    "\r\n"
    "二、读懂一个表达式\r\n"
    "读表达式时从左到右一块一块地读：\r\n"
    "  [1-9]      一个 1 到 9 的数字\r\n"
    "  \\d{5}      再五个数字\r\n"
    "  (?!\\d)     后面不能再是数字\r\n"
    "合起来 [1-9]\\d{5}(?!\\d) 就是六位的邮政编码。\r\n"
    "\r\n"
    "三、贪婪与非贪婪\r\n"
    "量词默认尽量多地匹配。要从“开头……结尾……结尾”中只取到第一个“结尾”，\r\n"
    "写成 开头([\\s\\S]*?)结尾，问号让前面的量词尽量少匹配。\r\n"
    "\r\n"
    "四、三个选项\r\n"
    "  忽略大小写：A 与 a 视为相同。\r\n"
    "  匹配多行：^ 和 $ 匹配每一行的开头和结尾，而不只是整段文本的开头和结尾。\r\n"
    "  全局匹配：找出全部匹配；不勾选时只找第一个。\r\n"
    "\r\n"
    "五、替换\r\n"
    "替换表达式中 $1 到 $99 代表各个分组的内容，$& 代表整个匹配，$$ 代表一个 $ 符号。\r\n"
    "例如把“2024-05-01”改成“05/01/2024”：匹配 (\\d{4})-(\\d{2})-(\\d{2})，替换为 $2/$3/$1。\r\n"
    "\r\n"
    "六、避免回溯失控\r\n"
    "像 (a+)+b 这样嵌套的重复，在找不到 b 时会尝试极多的组合。写表达式时尽量让每一段\r\n"
    "只能以一种方式匹配，例如用 [^<]* 代替 .*? 来匹配到下一个标记为止。\r\n";

}  // namespace

std::optional<std::filesystem::path> WriteTutorial(const std::filesystem::path& folder,
                                                   Tutorial which) {
  const bool beginner = which == Tutorial::kBeginner;
  const std::filesystem::path path =
      folder / PathFromUtf8(beginner ? kBeginnerName : kIntroductionName);
  const std::string bytes = beginner ? std::string(kBeginnerHtml) : ToAnsiBytes(kIntroductionText);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return std::nullopt;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (out.fail()) return std::nullopt;
  return path;
}

}  // namespace brenvo

// The processing chain of imported texts: each step, their order, the first-line split and
// the insertion after a marker.

#include "exchange/text_processing.h"

#include <gtest/gtest.h>

#include <set>

namespace brenvo {
namespace {

// A fresh processor per call with a fixed seed, so any random choice repeats from run to run.
std::string Processed(const ProcessingOptions& options, std::string_view text,
                      std::string_view name = "名", std::vector<std::string> names = {}) {
  TextProcessor processor;
  EXPECT_TRUE(processor.Prepare(options, std::move(names)).ok());
  Random random(7);
  return processor.Process(text, name, random);
}

// Each case builds its own options, so each step is checked alone or with the one combination the
// case names.
TEST(TextProcessingTest, StepsAsTable) {
  ProcessingOptions strip_first;
  strip_first.strip_first_line_tags = true;
  ProcessingOptions strip_all;
  strip_all.strip_all_tags = true;
  ProcessingOptions name_on_top;
  name_on_top.name_on_first_line = true;
  ProcessingOptions wrap;
  wrap.wrap_first_line = true;
  ProcessingOptions wrap_dollar = wrap;
  // $1 stands for the first line's text: the line ab becomes <ab>ab.
  wrap_dollar.prefix = "<$1>";
  wrap_dollar.suffix = "";
  ProcessingOptions name_and_wrap = wrap;
  name_and_wrap.name_on_first_line = true;
  ProcessingOptions strip_first_then_bracket_first = strip_first;
  strip_first_then_bracket_first.bracket_names = true;
  strip_first_then_bracket_first.bracket_scope = BracketScope::kFirstLine;
  struct Case {
    const char* what;
    ProcessingOptions options;
    const char* text;
    const char* want;
  };
  // In the wrap case the first line is empty, so the prefix and suffix go around 首行, the first
  // non-empty line.
  const Case cases[] = {
      {"nothing on", ProcessingOptions(), "<p>a</p>\r\nb", "<p>a</p>\r\nb"},
      {"first-line tags, empty lines before dropped", strip_first,
       "\r\n\r\n<p>标题</p>\r\n<b>正文</b>", "标题\r\n<b>正文</b>"},
      {"a one-line text gains a line end", strip_first, "<h1> 标题 </h1>", "标题\r\n"},
      {"LF line ends", strip_first, "\n<p>t</p>\nrest\n", "t\r\nrest\n"},
      {"all tags", strip_all, "<p>a</p>\r\n<br>b<img src=x>", "a\r\nb"},
      {"a tag across lines stays", strip_all, "<a\r\nhref>x", "<a\r\nhref>x"},
      {"name on top", name_on_top, "正文", "名\r\n正文"},
      {"prefix and suffix on the first non-empty line", wrap, "\r\n首行\r\n次行",
       "\r\n【前缀】首行【后缀】\r\n次行"},
      {"$ in the prefix keeps its replacement meaning", wrap_dollar, "ab\r\nc", "<ab>ab\r\nc"},
      {"the name is wrapped when it is on top", name_and_wrap, "x", "【前缀】名【后缀】\r\nx"},
      {"first-line tags stripped once when bracketing the first line",
       strip_first_then_bracket_first, "<p>t</p>\r\nr", "t\r\nr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Processed(c.options, c.text), c.want);
  }
}

// The same two names are bracketed over the whole text, the first line only, or the lines after
// the first.
TEST(TextProcessingTest, BracketingScopes) {
  ProcessingOptions options;
  options.bracket_names = true;
  const std::vector<std::string> names = {"苹果", "香蕉"};
  struct Case {
    BracketScope scope;
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {BracketScope::kWholeText, "苹果\r\n香蕉和苹果", "【苹果】\r\n【香蕉】和【苹果】"},
      {BracketScope::kFirstLine, "苹果\r\n香蕉", "【苹果】\r\n香蕉"},
      // Names on the first line stay as they are; a bracketed name is not bracketed again.
      {BracketScope::kRemainingLines, "苹果\r\n香蕉【苹果】", "苹果\r\n【香蕉】【苹果】"},
  };
  for (const Case& c : cases) {
    options.bracket_scope = c.scope;
    EXPECT_EQ(Processed(options, c.text, "名", names), c.want) << static_cast<int>(c.scope);
  }
}

// The positions after each "<br>" and "</p>" of this text, in text order.
constexpr std::string_view kMarked = "a<br>b</p>c<br>d</p>e<br>f";

// Runs the same insertion 300 times on one seeded generator and collects the distinct results, so
// the set shows the positions the start..end range allows.
std::set<std::string> Outcomes(const std::string& start, const std::string& end) {
  ProcessingOptions options;
  options.insert_at_marker = true;
  options.markers = "<br>|</p>";
  options.start = start;
  options.end = end;
  options.insert_text = "#";
  TextProcessor processor;
  EXPECT_TRUE(processor.Prepare(options, {}).ok());
  std::set<std::string> seen;
  Random random(1);
  for (int i = 0; i < 300; ++i) seen.insert(processor.InsertAtMarker(kMarked, random));
  return seen;
}

TEST(TextProcessingTest, MarkerInsertionPoolsPositions) {
  // p1 to p5 put # after the first to fifth marker of kMarked, in text order.
  const std::string p1 = "a<br>#b</p>c<br>d</p>e<br>f";
  const std::string p2 = "a<br>b</p>#c<br>d</p>e<br>f";
  const std::string p3 = "a<br>b</p>c<br>#d</p>e<br>f";
  const std::string p4 = "a<br>b</p>c<br>d</p>#e<br>f";
  const std::string p5 = "a<br>b</p>c<br>d</p>e<br>#f";
  struct Case {
    const char* start;
    const char* end;
    std::set<std::string> want;
  };
  const Case cases[] = {
      {"2", "4", {p2, p3, p4}},  {"9", "1", {p1}},  // a start beyond the positions counts as 1
      {"0", "2", {p1, p2}},                         // so does one of 0 or less
      {"4", "99", {p4, p5}},                        // an end beyond them is lowered to the last
      {"3", "-5", {p1, p2, p3}},                    // an end below 1 stays within the positions
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Outcomes(c.start, c.end), c.want) << c.start << ".." << c.end;
  }
  ProcessingOptions options;
  options.insert_at_marker = true;
  TextProcessor processor;
  ASSERT_TRUE(processor.Prepare(options, {}).ok());
  Random random(1);
  // A text with no marker comes back unchanged.
  EXPECT_EQ(processor.InsertAtMarker("no marker here", random), "no marker here");
}

// Marker insertion with an empty marker list fails at Prepare, with kNoMarkerMessage as the error
// message.
TEST(TextProcessingTest, PrepareRefusesAnEmptyMarkerList) {
  ProcessingOptions options;
  options.insert_at_marker = true;
  options.markers = "";
  TextProcessor processor;
  const Status prepared = processor.Prepare(options, {});
  ASSERT_FALSE(prepared.ok());
  EXPECT_EQ(prepared.error().message, kNoMarkerMessage);
}

}  // namespace
}  // namespace brenvo

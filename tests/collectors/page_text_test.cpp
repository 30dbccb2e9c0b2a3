/*
 * Checks the fast tag and text removals against global regular-expression replacement. The inputs
 * are chosen to trip them up: unclosed and empty tags, tags spanning line breaks, nested or
 * unterminated head, style and script blocks, and multibyte text. Two more tests feed a hundred
 * thousand opening tags to show the removals still finish.
 */
#include "collectors/page_text.h"

#include <gtest/gtest.h>

#include "collectors/article_collector.h"
#include "collectors/encyclopedia.h"
#include "regex/regex_object.h"

namespace brenvo {
namespace {

// What a global replacement by the regular expression gives: the removals must agree with it
// on every input, only faster.
std::string ByRegex(std::string_view pattern, std::string_view text, bool ignore_case = true) {
  RegexObject regex;
  regex.Create(pattern, ignore_case, true, true);
  // Replacing with an empty string removes every match of the pattern.
  return regex.Replace(text, "");
}

constexpr std::string_view kTrickyTexts[] = {
    "",
    "plain text",
    "<b>x</b>",
    "<>x<",
    "a<b\nc>d<e>f",
    "<<<>>>",
    "< >",
    "x<head>y</head>z",
    "<HEAD>y/head>z",
    "<head>/head>x/head>",
    "<head\n>a/head>",
    "<head x>\n<title>t</title>\n</head><p>正文</p>",
    "<style>a{}</style>b<script>if(a<b)c()</script>d",
    "<script>never closed<b>x</b>",
    "<header>a</header>",
    "<head><head><head>x",
    "a\xE2\x80\xA8<b>\xE2\x80\xA9<i\xE2\x80\xA8>c",
    "<a\r>b<c>",
    "中<文>字<",
};

TEST(PageTextTest, TagRemovalsAgreeWithTheirRegularExpressions) {
  for (std::string_view text : kTrickyTexts) {
    // ".*?" may match nothing while "[\s\S]+?" needs at least one character, so "<>" is a tag for
    // RemoveLineTags and not for RemoveAnyTags.
    EXPECT_EQ(RemoveLineTags(text), ByRegex("<.*?>", text)) << text;
    EXPECT_EQ(RemoveAnyTags(text), ByRegex("<[\\s\\S]+?>", text)) << text;
    // RemoveMarkup first tries whole head, style and script blocks, which end at "/head>" and so
    // on without needing a '<' before it. It falls back to any single tag.
    EXPECT_EQ(RemoveMarkup(text), ByRegex("<head.*?>[\\s\\S]+?/head>|<style.*?>[\\s\\S]+?/style>|"
                                          "<script.*?>[\\s\\S]+?/script>|<[\\s\\S]+?>",
                                          text))
        << text;
  }
}

TEST(PageTextTest, BodyFilterAgreesWithItsRegularExpression) {
  struct Case {
    bool tags;
    std::string list;
  };
  const Case cases[] = {
      {true, "广告"},    {true, "x<|b"},
      {false, "a||b|c"}, {true, "|a"},  // an empty text hides the ones after it
      {true, "ab|a"},    {true, "a.b|(注)|\\"},
  };
  const std::string texts[] = {"<p>广告正文</p>", "x<b a|bc", "abca|b<i>a</i>", "a<\nb>ab",
                               "a.b(注)\\axb"};
  // Lists holding '.', '(' and '\' check that the filter and the pattern treat such characters
  // alike, compared case-sensitively.
  for (const Case& c : cases) {
    CollectRule rule;
    rule.remove_tags = c.tags;
    rule.remove_texts = true;
    rule.removed_texts = c.list;
    for (const std::string& text : texts) {
      EXPECT_EQ(RemoveTagsAndTexts(text, c.tags, RemovedTexts(c.list)),
                ByRegex(BodyFilterPattern(rule), text, false))
          << c.list << " on " << text;
    }
  }
  // Doubled bars stand for a literal '|'. "a||b" gives "a|b", "c||" followed by a separator gives
  // "c|", and the bar before d separates.
  EXPECT_EQ(RemovedTexts("a||b|c|||d"), (std::vector<std::string>{"a|b", "c|", "d"}));
}

TEST(PageTextTest, AnEntryOfAHundredThousandHeadTagsIsCutInLinearTime) {
  std::string bomb;
  for (int i = 0; i < 100'000; ++i) bomb += "<head>";
  // The old entry's <br> becomes \r\n once the head tags are gone.
  EXPECT_EQ(EntryText("<text>" + bomb + "正文<br>第二行</text>", EncyclopediaKind::kOld),
            "正文\r\n第二行");
  std::string scripts;
  for (int i = 0; i < 100'000; ++i) scripts += "<script>";
  // All the opening script tags fall into one block that ends at the single "/script>", leaving
  // "y".
  EXPECT_EQ(RemoveMarkup(scripts + "x/script>y"), "y");
}

}  // namespace
}  // namespace brenvo

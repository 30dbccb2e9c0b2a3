/*
 * Tests the encyclopedia collector's pieces: entity decoding, entry text cut from old and live
 * fixture pages, keyword splitting, request addresses, and one run against the fixture server.
 */
#include "collectors/encyclopedia.h"

#include <gtest/gtest.h>

#include "collector_fixtures.h"
#include "web/web_session.h"

namespace brenvo {
namespace {

TEST(EncyclopediaTest, EntitiesInOrderWithAmpersandLast) {
  struct Case {
    std::string in, out;
  };
  // The expectations show decimal references decoded while hex, zero and out-of-range ones stay.
  // '&' is decoded after the named entities, so "&AMP;lt;" gives "&lt;" and not "<".
  const Case cases[] = {
      {"&ldquo;甜&rdquo;", "“甜”"},   {"&AMP;lt;", "&lt;"},       {"&Prime;", "′"},
      {"&#26524;&#x41;", "果&#x41;"}, {"&sim;&nbsp;&times;", "～ ×"}, {"&#0;&#99999999;", "&#0;&#99999999;"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeEntities(c.in), c.out) << c.in;
}

TEST(EncyclopediaTest, EntryTextOfBothKinds) {
  EXPECT_EQ(EntryText(ReadCollectorFixture("encyclopedia_old.html"), EncyclopediaKind::kOld),
            "苹果是一种水果。\r\n常见于\r\n北方\r\n地区。");
  // The live entry's first character (the line break of its opening <p>) is dropped.
  EXPECT_EQ(EntryText(ReadCollectorFixture("encyclopedia_live.html"), EncyclopediaKind::kLive),
            "香蕉“甜”&lt;软果\r\n热带水果 ×2");
  // A page without the entry's markup yields an empty string, not a failure.
  EXPECT_EQ(EntryText("<html></html>", EncyclopediaKind::kOld), "");
}

TEST(EncyclopediaTest, KeywordsAndAddresses) {
  EXPECT_EQ(EncyclopediaKeywords("a|b"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(EncyclopediaKeywords("苹果"), std::vector<std::string>{"苹果"});
  // The old kind writes 中 as two percent-encoded bytes rather than UTF-8's three. It writes the
  // space as %20 and leaves '.' alone.
  EXPECT_EQ(EncyclopediaUrl("http://b", "中 a.b", EncyclopediaKind::kOld), "http://b/s?cl=3&wd=%D6%D0%20a.b");
  // A trailing slash on the base is not doubled.
  EXPECT_EQ(EncyclopediaUrl("http://b/", "x", EncyclopediaKind::kLive),
            "http://b/search/word?pic=1&word=x");
}

TEST(EncyclopediaTest, ReadsEachKeywordFromTheService) {
  FixtureServices services;
  WebSession session;
  std::string results;
  for (const std::string& keyword : EncyclopediaKeywords("a|b")) {
    results += ReadEncyclopediaEntry(session, services.Base(), keyword, EncyclopediaKind::kOld,
                                     nullptr) + "\r\n";
  }
  // The fixture server gives the same old entry for any cl request, so both results are equal; the
  // request lines show parameters ordered by key.
  EXPECT_EQ(services.Requests(), (std::vector<std::string>{"/s?cl=3&wd=a", "/s?cl=3&wd=b"}));
  EXPECT_EQ(results, "苹果是一种水果。\r\n常见于\r\n北方\r\n地区。\r\n苹果是一种水果。\r\n常见于\r\n北方\r\n地区。\r\n");
}

}  // namespace
}  // namespace brenvo

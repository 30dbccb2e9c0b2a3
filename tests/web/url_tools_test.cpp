#include <gtest/gtest.h>

#include "encoding/text_encoding.h"
#include "web/escape.h"
#include "web/url_tools.h"

namespace brenvo {
namespace {

// Characters below 256 become %XX, others become %uXXXX per UTF-16 unit, and @*_+-./ are kept.
// Every case must also unescape back to its text.
TEST(EscapeTest, EscapeAndUnescapeAsEcmaScript) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  const Case cases[] = {
      {"a b", "a%20b"},
      {"@*_+-./", "@*_+-./"},
      {"中'", "%u4E2D%27"},
      {"é", "%E9"},
      {"😀", "%uD83D%uDE00"},  // two UTF-16 units
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeText(c.text), c.escaped) << c.text;
    EXPECT_EQ(UnescapeText(c.escaped), c.text) << c.escaped;
  }
  // Lower-case digits are read too; what is not an escape stays.
  EXPECT_EQ(UnescapeText("%u4e2d%41%zz%u12%"), "中A%zz%u12%");
  // Each %XX is one character below 256, so three escapes give three Latin-1 characters, not 中.
  EXPECT_EQ(UnescapeText("%E4%B8%AD"), "ä¸­");  // units, not UTF-8 bytes
}

TEST(UrlEncodingConverterTest, Conversions) {
  EXPECT_EQ(EscapeLines("中\r\nab c\r\n"), "%u4E2D\r\nab%20c\r\n");
  EXPECT_EQ(UnescapeUnicodeText("\\u4e2d\\u6587\r\n%u0041{$}"), "中文\r\nA{$}");
  EXPECT_EQ(UnescapeUnicodeText("\r\\u4e2d\r\r\n"), "中\r\n");

  struct Base64Case {
    std::string text;
    std::string encoded;
  };
  // The input is encoded as ANSI bytes, so 中 is two bytes and gives "1tA=" with one pad.
  const Base64Case cases[] = {{"", ""}, {"a", "YQ=="}, {"abc", "YWJj"}, {"中", "1tA="},
                              {"中文ab", "1tDOxGFi"}};
  for (const Base64Case& c : cases) {
    EXPECT_EQ(Base64EncodeAnsi(c.text), c.encoded) << c.text;
    EXPECT_EQ(Base64DecodeAnsi(c.encoded), c.text) << c.encoded;
  }
  EXPECT_EQ(Base64DecodeAnsi(" YW\r\nJj "), "abc");
  // Whitespace is ignored, and "=" ends only its own four-character group, so "YQ=" gives "a" and
  // decoding goes on.
  EXPECT_EQ(Base64DecodeAnsi("YQ=?YWJj"), "aabc");  // "=" ends its group only

  EXPECT_EQ(ConvertPostString("enews\tAddNews\r\nclassid\t13\r\nbclassid\t12",
                              PostStringForm::kFirefox),
            "enews=AddNews&classid=13&bclassid=12");
  EXPECT_EQ(ConvertPostString("a:1\r\nb:http://x", PostStringForm::kChrome), "a=1&b=http://x");
  EXPECT_EQ(ConvertPostString("------x\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\n"
                              "标题\r\n------x\r\nContent-Disposition: form-data; name=\"id\"\r\n"
                              "\r\n7\r\n------x--",
                              PostStringForm::kMultipart),
            "title=标题&id=7");
}

TEST(UrlObfuscatorTest, Table) {
  struct Case {
    std::string address;
    ObfuscateOptions options;
    std::string expected;
  };
  const Case cases[] = {
      {"ab", {false, false, false, "&#X00"}, "http://&#X0061&#X0062"},
      {"HTTP://A.b/c", {false, true, true, "%"}, "http://%61.%62/%63"},
      {"a.b/c", {false, false, false, "%"}, "http://%61%2E%62%2F%63"},
      {"中", {true, false, false, "%"}, "http://%E4%B8%AD"},
      {"中", {false, false, false, "%"}, "http://%D6%D0"},
  };
  for (const Case& c : cases) EXPECT_EQ(ObfuscateUrl(c.address, c.options), c.expected);
  EXPECT_EQ(ObfuscateUrlList("a\r\nb", {}), "http://%61\r\nhttp://%62\r\n");
}

TEST(UrlParameterComparerTest, Table) {
  struct Case {
    std::string url1, url2;
    UrlDecodeMode decode;
    bool names, values;
    ParameterComparison expected;
  };
  // With values off, b matches by name and the whole strings count as the same. With names off,
  // nothing matches and differences are joined by CRLF. With decoding, "x" without a value is
  // listed as "x=". In the GBK case the text after a second "=" is not kept.
  const Case cases[] = {
      {"a=1&b=2", "a=1&b=3", UrlDecodeMode::kNone, true, true, {"a=1", "b=2", "a=1", "b=3"}},
      {"a=1&b=2", "a=1&b=3", UrlDecodeMode::kNone, true, false, {"a=1&b=2", "", "a=1&b=3", ""}},
      {"a=1&b=2", "a=1", UrlDecodeMode::kNone, false, true, {"", "a=1\r\nb=2", "", "a=1"}},
      {"http://h/p?q=%E4%B8%AD&x", "http://h/p?q=中", UrlDecodeMode::kUtf8, true, true,
       {"http://h/p?q=中", "x=", "http://h/p?q=中", ""}},
      {"k=%D6%D0=2", "k=中", UrlDecodeMode::kGbk, true, true, {"k=中", "", "k=中", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url1 + " / " + c.url2);
    const ParameterComparison r =
        CompareUrlParameters(c.url1, c.url2, c.decode, c.names, c.values);
    EXPECT_EQ(r.same1, c.expected.same1);
    EXPECT_EQ(r.different1, c.expected.different1);
    EXPECT_EQ(r.same2, c.expected.same2);
    EXPECT_EQ(r.different2, c.expected.different2);
  }
}

TEST(PostSenderTest, DataHeadersAndReplies) {
  // kNone passes the data through. The UTF-8 and GBK modes escape "=" and "&" unless the keep mode
  // is chosen.
  EXPECT_EQ(EncodePostData("a=中 b&c", PostDataEncoding::kNone), "a=中 b&c");
  EXPECT_EQ(EncodePostData("a=中", PostDataEncoding::kUtf8), "a%3D%E4%B8%AD");
  EXPECT_EQ(EncodePostData("a=中&b", PostDataEncoding::kUtf8KeepAmpersandEquals),
            "a=%E4%B8%AD&b");
  EXPECT_EQ(EncodePostData("a=中", PostDataEncoding::kGbk), "a%3D%D6%D0");

  std::vector<std::string> invalid;
  // The lines are split at CRLF and blank ones skipped. A line with no colon, or with an empty
  // name, goes to the invalid list in order.
  const auto headers =
      ExtraHeaderLines("X-Token: 1\r\nnot a header\r\n\r\nCookie: c=1\r\n: empty", &invalid);
  EXPECT_EQ(headers, (std::vector<std::string>{"X-Token: 1", "Cookie: c=1"}));
  EXPECT_EQ(invalid, (std::vector<std::string>{"not a header", ": empty"}));

  // The reading is appended after each run of escapes, at every occurrence. Text with no escapes
  // is unchanged.
  EXPECT_EQ(AnnotateUnicodeEscapes(R"({"msg":"\u4e2d\u6587","again":"\u4e2d\u6587"})"),
            R"x({"msg":"\u4e2d\u6587(翻译：中文)","again":"\u4e2d\u6587(翻译：中文)"})x");
  EXPECT_EQ(AnnotateUnicodeEscapes(R"({"msg":"plain"})"), R"({"msg":"plain"})");
}

TEST(TitleReaderTest, TitlesAndLines) {
  EXPECT_EQ(PageTitle("<HTML><Title>标题</TITLE>"), "标题");
  EXPECT_EQ(PageTitle("no title"), "");
  EXPECT_EQ(TitleLine("#标题#|#网址#", "标题", "http://a/"), "标题|http://a/");
  // In a template line, the title and the address are cut at "|", so "A|B" and "?x|y" lose their
  // tails. AddressLines trims, drops blank lines and removes inner spaces.
  EXPECT_EQ(TitleLine("#网址# - #标题#", "A|B", "http://a/?x|y"), "http://a/?x - A");
  EXPECT_EQ(AddressLines(" http://a/ \r\n\r\n  \r\nb c\r\n"),
            (std::vector<std::string>{"http://a/", "bc"}));
}

TEST(ShortUrlTest, RequestsAndReplies) {
  WebServices services;
  services.short_url_baidu = "http://127.0.0.1:1/";
  services.short_url_cnzz = "http://127.0.0.1:2";
  services.short_url_baid = "http://127.0.0.1:3";
  // Baidu gets a POST to create.php with a UTF-8 form body. CNZZ gets a GET with the address in
  // ANSI bytes, and the third service a GET with ?url=. Each base is joined to its path with one
  // slash.
  const InetRequest baidu = ShortUrlRequest(ShortUrlService::kBaidu, "http://a.b/中", services);
  EXPECT_EQ(baidu.url, "http://127.0.0.1:1/create.php");
  EXPECT_EQ(baidu.method, "POST");
  EXPECT_EQ(baidu.body, "url=http%3A%2F%2Fa%2Eb%2F%E4%B8%AD&alias=&access_type=web");
  EXPECT_EQ(ShortUrlRequest(ShortUrlService::kCnzz, "http://a/中", services).url,
            "http://127.0.0.1:2/v1/data/link_conv/rd_dispatcher.php?orig_link=http%3A%2F%2Fa%2F%D6%D0");
  EXPECT_EQ(ShortUrlRequest(ShortUrlService::kBaid, "http://a", services).url,
            "http://127.0.0.1:3/?url=http%3A%2F%2Fa");

  // Escaped slashes in the JSON are undone. A reply with no recognisable URL gives an empty
  // string.
  EXPECT_EQ(ShortUrlFromReply(ShortUrlService::kBaidu,
                              R"({"tinyurl":"http:\/\/dwz.cn\/abc","status":0})"),
            "http://dwz.cn/abc");
  EXPECT_EQ(ShortUrlFromReply(ShortUrlService::kBaid, "{'url':'http://baid.us/x'}"),
            "http://baid.us/x");
  EXPECT_EQ(ShortUrlFromReply(ShortUrlService::kCnzz, "http://c.n/1"), "http://c.n/1");
  EXPECT_EQ(ShortUrlFromReply(ShortUrlService::kBaidu, "<html>error</html>"), "");

  EXPECT_EQ(WithWebScheme("a.b/c"), "http://a.b/c");
  EXPECT_EQ(WithWebScheme("HTTPS://a.b"), "HTTPS://a.b");
}

}  // namespace
}  // namespace brenvo

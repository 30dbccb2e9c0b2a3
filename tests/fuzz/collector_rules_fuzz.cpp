// The directed collector's rule files on any bytes: a rule file opens as a settings file and
// reads as a rule (a missing or broken key keeps its default), the rule written and read
// again is the same rule, and the rule used on a page text ends in bounded time: its list
// pages, the list and the links cut out of the page, each link's address, the title and the
// filtered body, and the file name the article would get. Nothing is fetched: every page is
// the fuzzed one. Input: the page text (up to a "\" that is not doubled), then the rule file.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "collectors/article_collector.h"
#include "collectors/collect_rule.h"
#include "core/number_text.h"
#include "core/random.h"
#include "core/utf8.h"
#include "encoding/text_encoding.h"
#include "fuzz/fuzz_support.h"
#include "generation/output_targets.h"
#include "regex/regex_object.h"
#include "settings/settings_store.h"
#include "web/url_text.h"

namespace {

using brenvo::fuzz::Check;

constexpr std::size_t kListPages = 4;  // list pages the target visits of a rule
constexpr int kLinks = 64;             // links it follows on a list

// Every line break as CR LF: a value's lone CR or LF is folded on disk and reads back so.
std::string CrLf(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

brenvo::CollectRule ReadRuleFile(const std::filesystem::path& path) {
  brenvo::SettingsStore store;
  store.Open(path);
  return brenvo::ReadCollectRule(store, brenvo::DefaultCollectRule());
}

void WriteRuleFile(const std::filesystem::path& path, const brenvo::CollectRule& rule) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  brenvo::SettingsStore store;
  Check(store.Open(path), "a new rule file opens");
  Check(brenvo::WriteCollectRule(store, rule), "a rule is written to a new file");
}

// The collector's work on one article page: title and body cut out, the body filtered, and
// the name of the file it would go to.
void UseOnArticle(const brenvo::CollectRule& rule, const std::string& page,
                  brenvo::RegexObject* filter, const brenvo::ArticleOutputPlace& place) {
  std::int64_t position = 1;
  const std::string title = brenvo::TextBetween(page, rule.title_start, rule.title_end, position);
  position = 1;
  std::string body = brenvo::TextBetween(page, rule.body_start, rule.body_end, position);
  if (filter != nullptr) body = filter->Replace(body, "");
  Check(brenvo::IsValidUtf8(body), "a filtered body is text");
  if (place.kind != brenvo::ArticleOutputKind::kFiles) return;
  const auto name = brenvo::ArticleFileName(title, "", place.extension.substr(1));
  if (!name) return;
  Check(!name->empty() && *name != "." && *name != ".." &&
            name->find('/') == std::string::npos && name->find('\0') == std::string::npos,
        "an article's file name names a file in the output folder");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  // The page as the collector holds it after decoding: text.
  const std::string page_bytes = input.ConsumeRandomLengthString(4096);
  const std::string rule_bytes = input.ConsumeRemainingBytesAsString();

  const std::filesystem::path dir = brenvo::fuzz::ScratchDir();
  brenvo::fuzz::WriteFile(dir / "rule.ini", rule_bytes);
  const brenvo::CollectRule rule = ReadRuleFile(dir / "rule.ini");
  Check(brenvo::fuzz::ReadFile(dir / "rule.ini") == rule_bytes, "reading a rule file keeps it");
  for (const brenvo::CollectRuleField& field : brenvo::CollectRuleFields()) {
    Check(brenvo::IsValidUtf8(brenvo::RuleFieldText(rule, field)), "a rule's field is text");
  }

  // Written and read again: the same rule, and the same bytes once more.
  WriteRuleFile(dir / "again.ini", rule);
  const brenvo::CollectRule again = ReadRuleFile(dir / "again.ini");
  for (const brenvo::CollectRuleField& field : brenvo::CollectRuleFields()) {
    Check(brenvo::RuleFieldText(again, field) == CrLf(brenvo::RuleFieldText(rule, field)),
          "a rule written and read again is the same rule");
  }
  WriteRuleFile(dir / "third.ini", again);
  Check(brenvo::fuzz::ReadFile(dir / "third.ini") == brenvo::fuzz::ReadFile(dir / "again.ini"),
        "a rule file written by the collector keeps its bytes");

  // The rule on the page. Pages are decoded by the rule's charset choice, whatever it holds.
  const std::string page =
      brenvo::DecodeBytes(page_bytes, static_cast<brenvo::CharsetCode>(rule.charset)).text;
  Check(brenvo::IsValidUtf8(page), "a page decodes to text");
  const std::string pattern = brenvo::BodyFilterPattern(rule);
  brenvo::RegexObject filter;
  if (!pattern.empty()) {
    filter.Create(pattern, false, true, true);
    Check(filter.PatternValid(), "the body filter of any rule compiles");
  }
  const brenvo::ArticleOutputPlace place = brenvo::OutputPlaceOf(rule.save_path, "/home/u");
  Check(place.extension.starts_with("."), "an output extension starts with a dot");
  (void)std::max<std::int64_t>(0, brenvo::LeadingNumber(rule.limit));
  brenvo::Random random;
  (void)random.IntBetween(brenvo::LeadingNumber(rule.pause_from),
                          brenvo::LeadingNumber(rule.pause_to));

  std::size_t visited = 0;
  brenvo::ForEachListPage(rule, [&](const std::string& address) {
    Check(!address.empty(), "a list page has an address");
    std::int64_t position = 1;
    const std::string list = brenvo::TextBetween(page, rule.list_start, rule.list_end, position);
    std::int64_t walk = 1;
    for (int link_count = 0; !list.empty() && link_count < kLinks; ++link_count) {
      const std::int64_t before = walk;
      const std::string link =
          brenvo::TextBetween(list, rule.article_start, rule.article_end, walk);
      if (link.empty()) break;
      Check(walk > before, "the walk over the links moves on");
      (void)brenvo::ArticleAddress(rule, address, link);
      UseOnArticle(rule, page, pattern.empty() ? nullptr : &filter, place);
    }
    return ++visited < kListPages;
  });
  return 0;
}

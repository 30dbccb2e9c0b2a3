// The expansion engine on any elements (all five kinds, any settings text, contents that
// reference each other and themselves) and any templates, with every switch: a few articles
// expand in bounded time and memory, and the fast expansion gives what plain search and
// replace gives, in text and in the system code page, unless a runaway guard cut in.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "composition/element.h"
#include "composition/expansion_engine.h"
#include "composition/generated_values.h"
#include "composition/record_list.h"
#include "core/random.h"
#include "core/stop_flag.h"
#include "encoding/text_encoding.h"
#include "fuzz/fuzz_support.h"

namespace {

using brenvo::fuzz::Check;

constexpr int kArticles = 3;

// Texts of records are UTF-8 (the library store holds text); fuzzed bytes become text with
// U+FFFD in their invalid places.
std::string AsText(const std::string& bytes) {
  return brenvo::Utf16ToUtf8(brenvo::Utf8ToUtf16(bytes));
}

// A text of pieces: fuzzed bytes, tags of the elements (their own among them), stray
// brackets, separators and line ends.
std::string Text(FuzzedDataProvider& input, const std::vector<std::string>& names, int pieces) {
  static const char* const kPieces[] = {"【", "】", "|", "\r\n", "文", "<年>-<月>", "+"};
  std::string text;
  const int n = input.ConsumeIntegralInRange(0, pieces);
  for (int i = 0; i < n; ++i) {
    switch (input.ConsumeIntegralInRange(0, 3)) {
      case 0:
        text += AsText(input.ConsumeRandomLengthString(12));
        break;
      case 1:
      case 2:
        if (!names.empty())
          text += brenvo::ElementTag(names[input.ConsumeIntegralInRange<std::size_t>(
              0, names.size() - 1)]);
        break;
      default:
        text += kPieces[input.ConsumeIntegralInRange(0, 6)];
    }
  }
  return text;
}

// One setting: the values the editors store, or fuzzed text. Lengths in the millions are
// left to the corpus (alnum_length_beyond_memory): under the sanitizers each such value
// takes seconds, which would leave no time for anything else.
std::string Setting(FuzzedDataProvider& input) {
  static const char* const kValues[] = {"",  "真", "假", "0", "1",     "2",
                                        "3", "-1", "|",  "8", "99999", "\r\n"};
  if (input.ConsumeBool()) return AsText(input.ConsumeRandomLengthString(10));
  return kValues[input.ConsumeIntegralInRange(0, 11)];
}

struct Case {
  brenvo::MemoryRecordList library;
  std::vector<std::string> templates;
  brenvo::RunSwitches switches;
  std::uint64_t seed = 0;
};

enum class Expansion { kFast, kPlain, kFastInAnsi };

// The articles of a run (in the system code page), and whether a guard cut any of them.
struct Run {
  std::vector<std::string> articles;
  bool cut = false;
};

Run ExpandRun(const Case& c, Expansion how) {
  // A fixed clock: the current-time kind must not change between the runs compared.
  const brenvo::ElementValueGenerator generator(
      [] { return brenvo::LocalDateTime{2012, 5, 6, 7, 8, 9}; });
  brenvo::Random random(c.seed);
  brenvo::StopFlag stop;
  brenvo::ExpansionEngine engine({&c.library}, generator, random, stop);
  engine.SetPlainReplacementOnly(how == Expansion::kPlain);
  // File blocks never read the disk here.
  engine.SetFileReader([](const std::filesystem::path&) -> std::optional<std::string> {
    return std::string("file【A】|part");
  });
  Run run;
  if (engine.Prepare(c.templates, c.switches) == brenvo::LoadResult::kStopped) {
    run.articles.push_back("<stopped while loading>");
    return run;
  }
  std::string buffer;
  for (int i = 0; i < kArticles && !stop.IsSet(); ++i) {
    if (how == Expansion::kFastInAnsi) {
      const std::size_t start = buffer.size();
      engine.AppendArticleInAnsi(buffer);
      run.articles.push_back(buffer.substr(start));
    } else {
      const std::string article = engine.ExpandArticle();
      Check(article.size() <= brenvo::ExpansionEngine::kMaxArticleBytes + (1u << 16) ||
                engine.runaway().articles > 0,
            "an article stays within its size bound");
      run.articles.push_back(brenvo::ToAnsiBytes(article));
    }
  }
  if (stop.IsSet()) run.articles.push_back("<stop>");
  run.cut = engine.runaway().articles > 0;
  engine.EndRun();
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  Case c;
  c.seed = input.ConsumeIntegral<std::uint64_t>();
  c.switches = {input.ConsumeBool(), input.ConsumeBool(), input.ConsumeBool(), input.ConsumeBool()};

  std::vector<std::string> names;
  const int element_count = input.ConsumeIntegralInRange(1, 5);
  for (int i = 0; i < element_count; ++i) {
    names.push_back(input.ConsumeBool() ? std::string(1, static_cast<char>('A' + i))
                                        : AsText(input.ConsumeRandomLengthString(6)));
  }
  for (const std::string& name : names) {
    // Kinds outside 0..4 read as content blocks.
    const int kind = input.ConsumeIntegralInRange(-1, 5);
    const std::string content = Text(input, names, 6);
    std::vector<std::string> settings(brenvo::SettingsLength(brenvo::ElementKindFromNumber(kind)));
    for (std::string& setting : settings) setting = Setting(input);
    if (input.ConsumeBool()) settings.pop_back();  // a short settings list
    const std::string settings_text = input.ConsumeBool()
                                          ? brenvo::FormatSettings(settings)
                                          : AsText(input.ConsumeRandomLengthString(40));
    c.library.Add({name, content, kind, settings_text});
  }
  c.templates.push_back(Text(input, names, 10));
  if (input.ConsumeBool()) c.templates.push_back(Text(input, names, 10));

  const Run fast = ExpandRun(c, Expansion::kFast);
  const Run plain = ExpandRun(c, Expansion::kPlain);
  const Run fast_ansi = ExpandRun(c, Expansion::kFastInAnsi);
  if (!fast.cut && !plain.cut && !fast_ansi.cut) {
    Check(fast.articles == plain.articles, "the fast expansion is plain search and replace");
    Check(fast_ansi.articles == plain.articles,
          "articles assembled in the system code page are the encoded articles");
  }
  return 0;
}

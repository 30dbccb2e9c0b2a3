// The fast expansion (texts cut into plans once per run) must give exactly what plain search
// and replace gives, draw for draw. Random libraries and templates, full of stray brackets,
// nested references, values with brackets and every switch, check it.

#include <gtest/gtest.h>

#include "composition/expansion_engine.h"
#include "encoding/text_encoding.h"
#include "support/engine_fixture.h"

namespace brenvo {
namespace {

using testing_support::BlockSettings;

// Generated values drawn from the run's random source, brackets included now and then.
class BracketGenerator : public ValueGenerator {
 public:
  std::string GenerateValue(const LoadedElement& element, std::string_view expression,
                            Random& random) const override {
    static const char* const kValues[] = {"g", "", "【A】", "h【", "】", "【G】", "z"};
    return std::string(expression) + element.name + kValues[random.Below(7)];
  }
};

class Maker {
 public:
  explicit Maker(std::uint64_t seed) : random_(seed) {}

  std::string Text(int max_tokens) {
    static const char* const kTokens[] = {"a",     "文",    "【A】", "【B】", "【C】",
                                          "【D】", "【G】", "【T】", "【Z】", "【",
                                          "】",    "|",     "。",    "\r\n"};
    std::string text;
    const auto n = random_.Below(static_cast<std::uint64_t>(max_tokens) + 1);
    for (std::uint64_t i = 0; i < n; ++i) text += kTokens[random_.Below(14)];
    return text;
  }
  bool Coin(int percent) { return random_.Below(100) < static_cast<std::uint64_t>(percent); }
  std::string Number(int lo, int hi) { return std::to_string(random_.Uniform(lo, hi)); }

  MemoryRecordList Library() {
    MemoryRecordList library;
    for (const char* name : {"A", "B", "C", "D"}) {
      if (!Coin(85)) continue;
      std::string content = Text(3);
      for (int i = 0; i < 3; ++i) content += "|" + Text(4);
      library.Add({name, content, 0,
                   BlockSettings({{1, "|"},
                                  {2, Coin(50) ? "真" : "假"},
                                  {5, Number(0, 2)},
                                  {8, Coin(25) ? "真" : "假"},
                                  {9, Number(0, 3)},
                                  {10, Number(1, 3)},
                                  {11, Coin(50) ? "+" : "【"},
                                  {12, Coin(20) ? "真" : "假"}})});
    }
    if (Coin(70)) library.Add({"G", "", 1, ""});
    if (Coin(50)) library.Add({"T", "", 4, "<x>\r\n<y>"});
    return library;
  }
  RunSwitches Switches() { return {Coin(50), Coin(50), Coin(20), Coin(50)}; }

 private:
  Random random_;
};

enum class Expansion { kFast, kPlain, kFastInAnsi };

std::vector<std::string> ExpandRun(const MemoryRecordList& library,
                                   const std::vector<std::string>& templates,
                                   const RunSwitches& switches, std::uint64_t seed, Expansion how) {
  BracketGenerator generator;
  Random random(seed);
  StopFlag stop;
  ExpansionEngine engine({&library}, generator, random, stop);
  engine.SetPlainReplacementOnly(how == Expansion::kPlain);
  std::vector<std::string> out;
  if (engine.Prepare(templates, switches) == LoadResult::kStopped)
    return {"<stopped while loading>"};
  // In the system code page, articles are appended one after another to one buffer, as a
  // target's chunk collects them.
  std::string buffer;
  for (int i = 0; i < 12; ++i) {
    std::string article;
    if (how == Expansion::kFastInAnsi) {
      const std::size_t start = buffer.size();
      engine.AppendArticleInAnsi(buffer);
      article = buffer.substr(start);
    } else {
      article = ToAnsiBytes(engine.ExpandArticle());
    }
    out.push_back(article + (stop.IsSet() ? "<stop>" : ""));
    if (stop.IsSet()) break;
  }
  return out;
}

TEST(ExpansionEquivalence, FastExpansionMatchesPlainSearchAndReplace) {
  for (std::uint64_t seed = 1; seed <= 400; ++seed) {
    Maker maker(seed);
    const MemoryRecordList library = maker.Library();
    std::vector<std::string> templates{maker.Text(12)};
    while (maker.Coin(30)) templates.push_back(maker.Text(12));
    const RunSwitches switches = maker.Switches();
    const auto plain = ExpandRun(library, templates, switches, seed, Expansion::kPlain);
    ASSERT_EQ(ExpandRun(library, templates, switches, seed, Expansion::kFast), plain)
        << "seed " << seed << " template " << templates[0];
    // Articles assembled from pieces encoded once are the encoded articles.
    ASSERT_EQ(ExpandRun(library, templates, switches, seed, Expansion::kFastInAnsi), plain)
        << "seed " << seed << " template " << templates[0] << " (in the system code page)";
  }
}

}  // namespace
}  // namespace brenvo

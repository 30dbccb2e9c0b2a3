/*
 * Tests ExpansionEngine, which replaces 【name】 references in article templates with values from
 * elements found in MemoryRecordList libraries. Prepare takes the templates and loads each
 * referenced element in order of first reference, returning kStopped if the shared StopFlag is set
 * during loading. ExpandArticle then builds one article per call, drawing blocks by call mode,
 * multi-block joins, nesting and the bounds that end self-references. Generated kinds come from
 * FakeGenerator, and blocks naming files go through a file reader that tests can replace.
 */
#include "composition/expansion_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "core/file_io.h"
#include "support/text_file_cases.h"
#include "support/engine_fixture.h"

namespace brenvo {
namespace {

using ::testing::ElementsAre;
using testing_support::Blocks;
using testing_support::FakeGenerator;

class EngineTest : public ::testing::Test {
 protected:
  // Prepares a run of `template_text` over `library` and returns its first `count` articles
  // (fewer when the run stops, as the generation loop does).
  std::vector<std::string> Articles(const std::string& template_text, int count,
                                    RunSwitches switches = {}) {
    return ArticlesOf(std::vector<std::string>{template_text}, count, switches);
  }
  // Mirrors a generation run: the stop flag is checked before each article and again after it, and
  // an article finished after a stop is dropped.
  std::vector<std::string> ArticlesOf(std::vector<std::string> templates, int count,
                                      RunSwitches switches = {}) {
    std::vector<std::string> articles;
    if (engine.Prepare(std::move(templates), switches) == LoadResult::kStopped) return articles;
    for (int i = 0; i < count; ++i) {
      if (stop.IsSet()) break;
      std::string article = engine.ExpandArticle();
      if (stop.IsSet()) break;  // a stopped article is dropped
      articles.push_back(std::move(article));
    }
    return articles;
  }

  MemoryRecordList library;
  FakeGenerator generator;
  // The fixed seed makes the random draws repeat between runs.
  Random random{1234};
  StopFlag stop;
  // The engine keeps the library, generator, random and stop members declared above it. Tests that
  // assign library a new list later therefore change what the engine reads.
  ExpansionEngine engine{{&library}, generator, random, stop};
};

TEST_F(EngineTest, SequentialBlocksPerReferenceAndPerArticle) {
  // Positions in Blocks count from 1: 1 is the block separator, 2 a different block per reference,
  // 5 the call mode. Here "2" makes the mode sequential.
  library.Add(Blocks("A", "x|y|z", {{1, "|"}, {2, "真"}, {5, "2"}}));
  // With a different block per reference, the three references take x, y and z in turn. Without it
  // (the next case), every reference in an article shares one block and each article takes the
  // next one, wrapping after z.
  EXPECT_THAT(Articles("【A】【A】【A】", 2), ElementsAre("xyz", "xyz"));

  library = MemoryRecordList({Blocks("A", "x|y|z", {{1, "|"}, {5, "2"}})});
  EXPECT_THAT(Articles("【A】【A】【A】", 4), ElementsAre("xxx", "yyy", "zzz", "xxx"));
}

TEST_F(EngineTest, NonRepeatingRandomUsesEveryBlockOncePerRound) {
  library.Add(Blocks("A", "x|y|z", {{1, "|"}, {2, "真"}}));
  std::set<std::string> orders;
  // Every article must use each of the three blocks exactly once. More than one order across 30
  // articles shows the order is random.
  for (const std::string& article : Articles("【A】【A】【A】", 30)) {
    std::string sorted = article;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, "xyz") << article;
    orders.insert(article);
  }
  EXPECT_GT(orders.size(), 1u);
}

TEST_F(EngineTest, UsedUpElementsSleepOrStopTheRun) {
  struct Case {
    const char* name;
    std::string mode;
    bool sleeps;
    RunSwitches switches;
    std::vector<std::string> articles;
  };
  // stop_any ends the run when any element is used up; stop_sleeping_only ends it only when a
  // sleeping element is used up.
  const RunSwitches stop_any{false, false, true, false};
  const RunSwitches stop_sleeping_only{false, false, true, true};
  // Sequential x|y gives x then y. After that, a sleeping element (position 12 "真") gives empty
  // text, a non-sleeping one starts over, and a matching stop switch ends the run at two articles.
  const Case cases[] = {
      {"sleeps", "2", true, {}, {"x", "y", "", "", ""}},
      {"restarts", "2", false, {}, {"x", "y", "x", "y", "x"}},
      {"stops the run", "2", true, stop_any, {"x", "y"}},
      {"stops without sleep", "2", false, stop_any, {"x", "y"}},
      {"restarts when only sleeping ones stop",
       "2",
       false,
       stop_sleeping_only,
       {"x", "y", "x", "y", "x"}},
      {"sleeping one stops", "2", true, stop_sleeping_only, {"x", "y"}},
  };
  for (const Case& c : cases) {
    library = MemoryRecordList(
        {Blocks("A", "x|y", {{1, "|"}, {5, c.mode}, {12, c.sleeps ? "真" : "假"}})});
    EXPECT_EQ(Articles("【A】", 5, c.switches), c.articles) << c.name;
  }
}

TEST_F(EngineTest, NonRepeatingRandomSleepsAfterEveryBlockWasUsed) {
  // In the default non-repeating random mode with sleeping on, the first three articles use each
  // block once and the rest are empty.
  library.Add(Blocks("A", "x|y|z", {{1, "|"}, {12, "真"}}));
  const auto articles = Articles("【A】", 6);
  EXPECT_EQ(std::set<std::string>(articles.begin(), articles.begin() + 3),
            (std::set<std::string>{"x", "y", "z"}));
  EXPECT_THAT(std::vector<std::string>(articles.begin() + 3, articles.end()),
              ElementsAre("", "", ""));
}

TEST_F(EngineTest, NaturalRandomNeverRunsOut) {
  library.Add(Blocks("A", "x|y", {{1, "|"}, {5, "1"}, {12, "真"}}));
  // Natural random never uses an element up, so the stop switch never fires and all 50 articles
  // are made.
  const auto articles = Articles("【A】", 50, {false, false, true, false});
  ASSERT_EQ(articles.size(), 50u);
  for (const auto& article : articles) EXPECT_TRUE(article == "x" || article == "y");
}

TEST_F(EngineTest, MultiBlockCallJoinsBlocks) {
  // Multi-block with bounds 3..3 joins three sequential blocks with the joiner "，" from position
  // 11.
  library.Add(
      Blocks("A", "a|b|c", {{1, "|"}, {5, "2"}, {8, "真"}, {9, "3"}, {10, "3"}, {11, "，"}}));
  EXPECT_THAT(Articles("【A】", 1), ElementsAre("a，b，c"));
  // A joiner follows an empty block, but none goes before the first piece of the value.
  library = MemoryRecordList(
      {Blocks("A", "|b", {{1, "|"}, {5, "2"}, {8, "真"}, {9, "3"}, {10, "3"}, {11, "-"}})});
  EXPECT_THAT(Articles("【A】", 1), ElementsAre("b-"));
}

TEST_F(EngineTest, NestingExpandsReferencesInsideBlocks) {
  library.Add(Blocks("A", "[【B】]"));
  library.Add(Blocks("B", "b"));
  // The designated switch turns nesting on, so references inside B's value are expanded too.
  EXPECT_THAT(Articles("【A】", 1, {.nest_elements = true}), ElementsAre("[b]"));
  EXPECT_THAT(Articles("【A】", 1), ElementsAre("[【B】]"));
  // Without nesting, a reference inside a value is expanded only by elements later in the table.
  EXPECT_THAT(Articles("【A】【B】", 1), ElementsAre("[b]b"));
  EXPECT_THAT(Articles("【B】【A】", 1), ElementsAre("b[【B】]"));
}

TEST_F(EngineTest, LoadsElementsInOrderOfFirstReferenceNestedOnesAfterTheirContainer) {
  library.Add(Blocks("A", "【C】【B】"));
  library.Add(Blocks("B", "b"));
  library.Add(Blocks("C", "c"));
  library.Add(Blocks("D", "d"));
  // Elements load as D, then A, then A's nested C and B; B is not loaded twice. "nowhere" has no
  // record, so it stays out of the elements and remains as written in the article.
  ASSERT_EQ(engine.Prepare({"【D】【A】【B】【nowhere】"}, {.nest_elements = true}),
            LoadResult::kCompleted);
  std::vector<std::string> names;
  for (const auto& e : engine.elements()) names.push_back(e.name);
  EXPECT_THAT(names, ElementsAre("D", "A", "C", "B"));
  EXPECT_EQ(engine.ExpandArticle(), "dcbb【nowhere】");
}

TEST_F(EngineTest, GlobalSameBlockGivesOneValuePerArticleAlsoInsideNestedBlocks) {
  library.Add(Blocks("A", "【B】"));
  library.Add(Blocks("B", "1|2|3|4|5|6|7|8|9"));
  std::set<std::string> values;
  // global_same_block gives every reference to B one value per article, including the reference
  // reached through A.
  for (const std::string& article :
       Articles("【B】/【A】", 20, {.nest_elements = true, .global_same_block = true})) {
    const auto slash = article.find('/');
    ASSERT_NE(slash, std::string::npos);
    EXPECT_EQ(article.substr(0, slash), article.substr(slash + 1));
    values.insert(article.substr(0, slash));
  }
  EXPECT_GT(values.size(), 1u);  // a new value every article, not one for the whole run
}

TEST_F(EngineTest, UnknownReferencesStayAsWrittenAndTheFirstLibraryWins) {
  MemoryRecordList higher({Blocks("A", "high")});
  // higher comes first, so its "A" wins. References with no element, including the empty 【】, stay
  // as written.
  ExpansionEngine two_libraries({&higher, &library}, generator, random, stop);
  library.Add(Blocks("A", "low"));
  library.Add(Blocks("B", "b"));
  two_libraries.Prepare({"【A】【B】【C】【】"}, {});
  EXPECT_EQ(two_libraries.ExpandArticle(), "highb【C】【】");
}

TEST_F(EngineTest, GeneratedKindsGiveEveryReferenceItsOwnValue) {
  // Kind 3 is random number and kind 4 is date and time. FakeGenerator's output numbers each call,
  // so the two N references get separate values.
  library.Add({"N", "", 3, "1┊?┊9"});
  library.Add({"T", "", 4, "<年>\r\n<月>┊?┊0"});
  const auto articles = Articles("【N】【N】|【T】【T】", 1);
  ASSERT_EQ(articles.size(), 1u);
  EXPECT_EQ(articles[0].substr(0, articles[0].find('|')), "<N:1><N:2>");
  // Two expression lines, two references: the shuffle bag uses each line once.
  const std::string times = articles[0].substr(articles[0].find('|') + 1);
  EXPECT_TRUE(times == "<年><月>" || times == "<月><年>") << times;
}

TEST_F(EngineTest, TemplateLibraryDrawsEveryTemplateOnceBeforeRepeats) {
  const auto articles = ArticlesOf({"one", "two", "three"}, 6);
  ASSERT_EQ(articles.size(), 6u);
  EXPECT_EQ(std::set<std::string>(articles.begin(), articles.begin() + 3),
            (std::set<std::string>{"one", "two", "three"}));
  EXPECT_EQ(std::set<std::string>(articles.begin() + 3, articles.end()),
            (std::set<std::string>{"one", "two", "three"}));
}

TEST_F(EngineTest, StopDuringExpansionLeavesTheArticlePartlyExpanded) {
  library.Add({"G", "", 2, ""});
  // The hook sets the stop flag during the second call. Expansion keeps the two values made so far
  // and leaves the third reference as written.
  int calls = 0;
  generator.hooks["G"] = [&] {
    if (++calls == 2) stop.Set();
    return "v" + std::to_string(calls);
  };
  engine.Prepare({"【G】【G】【G】"}, {});
  EXPECT_EQ(engine.ExpandArticle(), "v1v2【G】");
}

// A library whose lookups press the stop button, as a user clicking during loading would.
class StoppingLibrary : public MemoryRecordList {
 public:
  explicit StoppingLibrary(StopFlag& stop) : stop_(stop) {}
  // Every lookup sets the flag, so loading stops right after the first element is found.
  std::optional<std::size_t> FindLiveByName(std::string_view name) const override {
    stop_.Set();
    return MemoryRecordList::FindLiveByName(name);
  }

 private:
  StopFlag& stop_;
};

TEST_F(EngineTest, StopDuringLoadingStopsThePreparation) {
  StoppingLibrary stopping(stop);
  stopping.Add(Blocks("A", "a"));
  stopping.Add(Blocks("B", "b"));
  ExpansionEngine stopped({&stopping}, generator, random, stop);
  EXPECT_EQ(stopped.Prepare({"【A】【B】"}, {}), LoadResult::kStopped);
  // Even though Prepare reports kStopped, the one element loaded before the stop is kept.
  EXPECT_EQ(stopped.elements().size(), 1u);
}

TEST_F(EngineTest, ElementsThatReachThemselvesTerminate) {
  // A refers to itself, P and Q refer to each other, and W doubles its references at each level.
  library.Add(Blocks("A", "x【A】"));
  library.Add(Blocks("P", "【Q】"));
  library.Add(Blocks("Q", "q【P】"));
  library.Add(Blocks("W", "【W】【W】", {{1, "|"}, {2, "真"}}));  // doubles at every level
  const auto articles = Articles("【A】|【P】|【W】", 1, {.nest_elements = true});
  ASSERT_EQ(articles.size(), 1u);
  const std::string& article = articles[0];
  // A adds one x per level until kMaxNestingDepth. No 【 remains anywhere, and runaway names each
  // element that reached itself, in load order.
  EXPECT_EQ(article.substr(0, article.find('|')),
            std::string(ExpansionEngine::kMaxNestingDepth, 'x'));
  EXPECT_NE(article.find("qqq"), std::string::npos);
  EXPECT_EQ(article.find("【"), std::string::npos);
  EXPECT_THAT(engine.runaway().elements, ElementsAre("A", "P", "Q", "W"));
}

TEST_F(EngineTest, AValueHoldingItsOwnTagTerminates) {
  // Without nesting, a value holding its own tag also ends, after at least three rounds of "a".
  library.Add(Blocks("A", "a【A】", {{1, "|"}, {2, "真"}}));  // one block per reference
  library.Add({"G", "", 2, ""});
  generator.hooks["G"] = [] { return std::string("g【G】"); };
  const auto articles = Articles("【A】|【G】", 1);
  ASSERT_EQ(articles.size(), 1u);
  EXPECT_EQ(articles[0].find("【"), std::string::npos);
  EXPECT_EQ(articles[0].substr(0, 3), "aaa");
  EXPECT_THAT(engine.runaway().elements, ElementsAre("A", "G"));
}

TEST_F(EngineTest, RunawaySelfReferencesStopAtTheArticleBoundAndAreNamed) {
  std::string eight, eight_lines;
  // Eight references make F and G fan out eightfold at each level; P, Q and W fan out fourfold or
  // eightfold.
  for (int i = 0; i < 8; ++i) {
    eight += "【F】";
    eight_lines += "甲【G】\r\n";
  }
  library.Add(Blocks("F", eight));        // grows nothing: the depth bound ends it
  library.Add(Blocks("G", eight_lines));  // eight times longer at every level
  library.Add(Blocks("P", "p【Q】【Q】【Q】【Q】"));
  library.Add(Blocks("Q", "q【P】【P】【P】【P】"));
  library.Add(Blocks("W", "w【W】【W】【W】【W】【W】【W】【W】【W】", {{1, "|"}, {2, "真"}}));
  library.Add(Blocks("A", "a【B】"));
  library.Add(Blocks("B", "b"));
  struct Case {
    std::string template_text;
    std::vector<std::string> named;
    std::string starts_with;
  };
  // Each case gives the template, the elements that should be named as runaways, and the prefix
  // the article must start with. A leading stray "】" stays in place, and A reaching B is not a
  // runaway.
  const Case cases[] = {
      {"【F】", {"F"}, ""},
      {"【G】", {"G"}, "甲甲甲甲"},
      {"】【G】", {"G"}, "】甲甲甲"},  // a stray bracket: plain search and replace
      {"x【P】", {"P", "Q"}, "xpqpq"},
      {"【W】", {"W"}, "www"},
      {"【A】", {}, "ab"},
  };
  for (const Case& c : cases) {
    ExpansionEngine fresh({&library}, generator, random, stop);
    ASSERT_EQ(fresh.Prepare({c.template_text}, {.nest_elements = true}), LoadResult::kCompleted);
    for (int article = 0; article < 2; ++article) {
      const std::string text = fresh.ExpandArticle();
      // Every article fits within kMaxArticleBytes without setting the stop flag. runaway.articles
      // counts both articles whenever any element ran away.
      EXPECT_LE(text.size(), ExpansionEngine::kMaxArticleBytes) << c.template_text;
      EXPECT_EQ(text.rfind(c.starts_with, 0), 0u) << c.template_text;
      EXPECT_FALSE(stop.IsSet());
    }
    EXPECT_EQ(fresh.runaway().elements, c.named) << c.template_text;
    EXPECT_EQ(fresh.runaway().articles, c.named.empty() ? 0 : 2) << c.template_text;
  }
  // The article in the system code page stops at the same bound.
  ExpansionEngine ansi({&library}, generator, random, stop);
  ASSERT_EQ(ansi.Prepare({"【G】"}, {.nest_elements = true}), LoadResult::kCompleted);
  // The code-page version must also exceed half the bound and stay within it.
  const std::string bytes = ansi.ExpandArticleInAnsi();
  EXPECT_GT(bytes.size(), ExpansionEngine::kMaxArticleBytes / 2);
  EXPECT_LE(bytes.size(), ExpansionEngine::kMaxArticleBytes);
  EXPECT_EQ(ansi.runaway().elements, std::vector<std::string>{"G"});
}

TEST_F(EngineTest, AnArticleStopsAtTheBoundWithoutNestingToo) {
  // One value shared by sixteen references, each a 600 KB block: 9.6 MB.
  library.Add(Blocks("V", std::string(600'000, 'v')));
  std::string sixteen = "[";
  for (int i = 0; i < 16; ++i) sixteen += "【V】";
  ASSERT_EQ(engine.Prepare({sixteen}, {}), LoadResult::kCompleted);
  const std::string article = engine.ExpandArticle();
  // The article is cut at exactly kMaxArticleBytes and counted as a runaway article, though no
  // element is named.
  EXPECT_EQ(article.size(), ExpansionEngine::kMaxArticleBytes);
  EXPECT_EQ(article.substr(0, 4), "[vvv");
  EXPECT_EQ(engine.runaway().articles, 1);
  EXPECT_TRUE(engine.runaway().elements.empty());  // no element reached itself
  EXPECT_EQ(engine.ExpandArticleInAnsi().size(), ExpansionEngine::kMaxArticleBytes);
}

class FileBlockTest : public EngineTest {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps parallel test runs from sharing files.
    dir = std::filesystem::temp_directory_path() / ("brenvo-engine-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& bytes) {
    const auto path = dir / name;
    // Binary mode writes the bytes exactly, so the GBK case reaches the engine unchanged.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::filesystem::path dir;
};

TEST_F(FileBlockTest, ABlockNamingAFileInsertsItsTextDecoded) {
  const std::string utf8 = Write("utf8.txt", "文章一");
  const std::string gbk = Write("gbk.txt", "\xCE\xC4\xD5\xC2\xB6\xFE");  // 文章二 in GBK
  library.Add(Blocks("U", utf8));
  library.Add(Blocks("G", gbk));
  library.Add(Blocks("M", dir.string() + "/missing.txt"));
  // Each readable file is decoded to UTF-8, and a block naming a missing file stays as its path
  // text.
  EXPECT_THAT(Articles("【U】|【G】|【M】", 1),
              ElementsAre("文章一|文章二|" + dir.string() + "/missing.txt"));
}

TEST_F(FileBlockTest, SplitFilesGiveEverySubBlockOnceBeforeRepeatsAndAreReadOnce) {
  const std::string path = Write("a.txt", "一。二。三");
  // A splits the file on "。" (position 3 "真", position 4 the split text), while B inserts the
  // whole text. reads equal to 1 shows the file is read once for both elements over all six
  // articles.
  library.Add(Blocks("A", path, {{1, "|"}, {3, "真"}, {4, "。"}}));
  library.Add(Blocks("B", path, {{1, "|"}}));
  int reads = 0;
  engine.SetFileReader([&](const std::filesystem::path& p) -> std::optional<std::string> {
    ++reads;
    return ReadFileBytes(p);
  });
  const auto articles = Articles("【A】【B】", 6);
  ASSERT_EQ(articles.size(), 6u);
  std::vector<std::string> pieces;
  for (const auto& article : articles) {
    EXPECT_EQ(article.substr(article.size() - std::string("一。二。三").size()), "一。二。三");
    pieces.push_back(article.substr(0, article.size() - std::string("一。二。三").size()));
  }
  EXPECT_EQ(std::set<std::string>(pieces.begin(), pieces.begin() + 3),
            (std::set<std::string>{"一", "二", "三"}));
  EXPECT_EQ(std::set<std::string>(pieces.begin() + 3, pieces.end()),
            (std::set<std::string>{"一", "二", "三"}));
  EXPECT_EQ(reads, 1);
}

TEST_F(FileBlockTest, SleepingSplitFileRunsOutAndFileTextIsNeverExpanded) {
  const std::string path = Write("b.txt", "【B】x");
  library.Add(Blocks("B", "b"));
  library.Add(Blocks("A", path, {{1, "|"}, {3, "真"}, {4, "x"}, {12, "真"}}));
  // A's file text "【B】x" is split on "x" and inserted without expansion even with nesting, so the
  // first article shows "【B】" literally. After that, A adds nothing.
  EXPECT_THAT(Articles("【B】【A】", 3, {.nest_elements = true}), ElementsAre("b【B】", "b", "b"));
}

// A block naming a file other programs left: a text gives its text whatever its encoding;
// any other file gives what an unreadable one gives, no content (never garbage).
TEST_F(FileBlockTest, OddFilesGiveTheirTextOrNoContent) {
  // Each case is written to disk. Cases marked as text must come back as their content, and all
  // others must give empty content.
  const auto cases = testing_support::TextFileCases();
  const auto paths = testing_support::WriteTextFileCases(dir, cases);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string name = "F" + std::to_string(i);
    library.Add(Blocks(name, PathToUtf8(paths[i])));
    const std::string expected = cases[i].text ? "[" + cases[i].content + "]" : "[]";
    EXPECT_THAT(Articles("[【" + name + "】]", 1), ElementsAre(expected)) << cases[i].name;
  }
}

TEST_F(FileBlockTest, AnUnreadableFileGivesNoContent) {
  const std::string path = Write("c.txt", "text");
  library.Add(Blocks("A", path));
  // A reader that returns no bytes gives empty content, not the path.
  engine.SetFileReader([](const std::filesystem::path&) { return std::optional<std::string>(); });
  EXPECT_THAT(Articles("[【A】]", 1), ElementsAre("[]"));
}

}  // namespace
}  // namespace brenvo

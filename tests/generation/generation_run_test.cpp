/*
 * Tests GenerationRun end to end with a fake generator and in-memory or on-disk libraries. The
 * checks cover each output kind (directory, single file, site group, Access database), the
 * duplicate rules, stopping, how failures are reported and the order of phase reports. Most tests
 * build a request with the fixture's Request helper and run it through a GenerationRun that shares
 * the fixture's generator and stop flag. They then inspect the RunResult, the observer's records
 * and the files under the temporary directory. GeneratePreview is checked last.
 */
#include "generation/generation_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>

#include "core/file_io.h"
#include "encoding/text_encoding.h"
#include "support/engine_fixture.h"
#include "generation_fixture.h"
#include "library/library_stores.h"
#include "library/read_only_libraries.h"
#include "mdb/mdb_database.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing_support::Blocks;
using testing_support::FakeGenerator;
using testing_support::FileBytes;
using testing_support::FileNames;
using testing_support::RecordingObserver;

// One fake generator, stop flag, observer and library are shared by every Run in a test. The
// observer's records accumulate across runs, so tests that run more than once clear them or look
// only at the last entries.
class GenerationRunTest : public testing_support::TempDirTest {
 protected:
  // Template "【T】\r\n正文【B】": the title is the first line, T's value.
  GenerationRequest Request(OutputKind target, std::int64_t limit) {
    // Settings that are not set keep their defaults. The seed is fixed at 11 so runs make
    // repeatable choices, and user_home under the temporary directory is where Windows drive paths
    // land, as SubdirectoryPassesAndWindowsPath relies on.
    GenerationRequest request;
    request.settings.target = target;
    request.settings.path = Dir("out/");
    request.settings.upper_limit = limit;
    request.templates = {"【T】\r\n正文【B】"};
    request.libraries = {&library_};
    request.seed = 11;
    request.user_home = Dir("home");
    return request;
  }

  // Builds a fresh GenerationRun for each call, so between calls nothing carries over except what
  // the shared generator, stop flag and observer hold.
  RunResult Run(const GenerationRequest& request) {
    GenerationRun run(generator_, stop_);
    return run.Run(request, observer_);
  }

  // The default library: every article gets T's single title and one of B's three alternatives.
  // Because every title is the same, the duplicate rules decide what happens to each article after
  // the first.
  MemoryRecordList library_{{Blocks("T", "标题"), Blocks("B", "甲|乙|丙")}};
  FakeGenerator generator_;
  StopFlag stop_;
  RecordingObserver observer_;
};

// A library that counts how often it is read.
class CountingList : public RecordList {
 public:
  // Keeps a reference to inner, which must outlive this list.
  explicit CountingList(const RecordList& inner) : inner_(inner) {}
  // Every override forwards to inner_ through Count, so any query counts as one read, even a
  // record count or a deletion check.
  std::size_t RecordCount() const override { return Count(inner_.RecordCount()); }
  bool IsDeleted(std::size_t r) const override { return Count(inner_.IsDeleted(r)); }
  std::string RecordName(std::size_t r) const override { return Count(inner_.RecordName(r)); }
  LibraryRecord ReadRecord(std::size_t r) const override { return Count(inner_.ReadRecord(r)); }
  int reads() const { return reads_; }

 private:
  template <typename T>
  T Count(T value) const {
    ++reads_;
    return value;
  }
  const RecordList& inner_;
  // Mutable because every counted method is const.
  mutable int reads_ = 0;
};

// The run tells its steps in order, and once it says kGenerating it reads no library: a
// window may then unlock its library trees.
TEST_F(GenerationRunTest, PhasesComeInOrderAndTheLibrariesAreReleasedWhenGenerating) {
  CountingList counted(library_);
  class Observer : public RecordingObserver {
   public:
    explicit Observer(const CountingList& list) : list_(list) {}
    // Records how many reads the library had taken when each phase was reported, so the test can
    // see reads before preparing and after generating began.
    void Phase(RunPhase phase) override {
      RecordingObserver::Phase(phase);
      reads_at_phase.push_back(list_.reads());
    }
    std::vector<int> reads_at_phase;

   private:
    const CountingList& list_;
  } observer(counted);
  GenerationRequest request = Request(OutputKind::kDirectory, 5);
  request.libraries = {&counted};
  GenerationRun run(generator_, stop_);
  const RunResult result = run.Run(request, observer);
  EXPECT_EQ(result.count, 5);
  EXPECT_THAT(observer.phases,
              ElementsAre(RunPhase::kPreparing, RunPhase::kGenerating, RunPhase::kFinished));
  ASSERT_EQ(observer.reads_at_phase.size(), 3u);
  // Nothing was read before kPreparing was reported, and something was read before kGenerating.
  EXPECT_EQ(observer.reads_at_phase[0], 0);
  EXPECT_GT(observer.reads_at_phase[1], 0);
  // The final total equals the total at kGenerating, so nothing was read from then on, through
  // kFinished.
  EXPECT_EQ(counted.reads(), observer.reads_at_phase[1]);
  EXPECT_EQ(PhaseCaption(RunPhase::kPreparing), "正在初始化...");
  EXPECT_EQ(PhaseCaption(RunPhase::kGenerating), "开始生成..");

  // A run that cannot prepare, and one whose target cannot be opened, end all the same.
  Observer no_templates(counted);
  // With no templates the run fails while preparing, yet kFinished still follows kPreparing.
  request.templates.clear();
  EXPECT_EQ(run.Run(request, no_templates).end, RunEnd::kError);
  EXPECT_THAT(no_templates.phases, ElementsAre(RunPhase::kPreparing, RunPhase::kFinished));
  // A plain file named "file" makes the target file/sub/ impossible to create.
  std::ofstream(dir_ / "file") << "x";
  Observer no_target(counted);
  request.settings.path = Dir("file/sub/");
  EXPECT_EQ(run.Run(request, no_target).end, RunEnd::kError);
  // A target that cannot be opened ends the run before kPreparing is reported, so kFinished is the
  // only phase.
  EXPECT_THAT(no_target.phases, ElementsAre(RunPhase::kFinished));
}

// A run reads its element libraries through a read-only handle of its own, so that the
// window thread can make another library current and read it while the run prepares.
TEST_F(GenerationRunTest, WindowThreadReadsOtherLibrariesWhileTheRunPrepares) {
  LibraryStore window;
  ASSERT_EQ(PrepareStore(window, ElementStoreDefinition(), dir_ / "home"), std::nullopt);
  AddElementRecord(window, "元素库1", Blocks("T", "标题"));
  std::string article = "【T】\r\n";
  std::string expected = "标题\r\n";
  // The many elements make preparing take long enough for the loop below to overlap it.
  constexpr int kElements = 300;
  ASSERT_TRUE(window.OpenLibrary("元素库1") && window.BeginBatch());
  for (int i = 0; i < kElements; ++i) {
    const std::string name = "N" + std::to_string(i);
    AddElementRecord(window, "元素库1", Blocks(name, "值" + std::to_string(i)));
    article += "【" + name + "】";
    expected += "值" + std::to_string(i);
  }
  ASSERT_TRUE(window.CommitBatch());
  AddElementRecord(window, "元素库2", Blocks("甲", "窗口读的甲"));
  AddElementRecord(window, "元素库2", Blocks("乙", "窗口读的乙"));

  GenerationRequest request = Request(OutputKind::kDirectory, 3);
  request.settings.duplicates = DuplicateRule::kRename;
  request.templates = {article};
  RunResult result;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    // The worker opens its own read-only handle on 元素库1 from the store's directory, separate from
    // the window store the main thread keeps using.
    ReadOnlyLibraries libraries(window.Directory(), {"元素库1"});
    request.libraries = libraries.Lists();
    GenerationRun run(generator_, stop_);
    RecordingObserver observer;
    result = run.Run(request, observer);
    done = true;
  });
  int reads = 0;
  bool window_read_right = true;
  // Reads until the run is done and at least 200 reads have happened. It alternates records 1 and
  // 2 of 元素库2 and checks each text, so the reads overlap the run's preparation.
  while (!done || reads < 200) {
    window_read_right = window_read_right && window.OpenLibrary("元素库2") &&
                        window.GoToRecord(1 + reads % 2) &&
                        window.ReadText(2) == (reads % 2 == 0 ? "窗口读的甲" : "窗口读的乙");
    ++reads;
  }
  worker.join();
  EXPECT_TRUE(window_read_right);
  // The run did not change which library the window has current.
  EXPECT_EQ(window.CurrentLibrary(), "元素库2");
  EXPECT_EQ(result.end, RunEnd::kCompleted);
  EXPECT_TRUE(result.unresolved.empty());
  EXPECT_EQ(result.count, 3);
  // The article is the title line followed by every N value in order, in the system code page.
  EXPECT_EQ(FileBytes(dir_ / "out/标题.htm"), ToAnsiBytes(expected));
}

TEST_F(GenerationRunTest, DuplicateRules) {
  struct Case {
    DuplicateRule rule;
    std::set<std::string> files;
    std::int64_t count;
  };
  // Both the title's name and its first rename are taken beforehand. kSkip writes nothing because
  // every article is titled 标题. kOverwrite replaces 标题.htm three times. kRename adds 标题2 to 标题4,
  // skipping the taken 标题1.
  const Case cases[] = {
      {DuplicateRule::kSkip, {"标题.htm", "标题1.htm"}, 0},
      {DuplicateRule::kOverwrite, {"标题.htm", "标题1.htm"}, 3},
      {DuplicateRule::kRename, {"标题.htm", "标题1.htm", "标题2.htm", "标题3.htm", "标题4.htm"}, 3},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    std::ofstream(dir_ / "out/标题.htm") << "old";
    std::ofstream(dir_ / "out/标题1.htm") << "old1";
    GenerationRequest request = Request(OutputKind::kDirectory, 3);
    request.settings.duplicates = c.rule;
    const RunResult result = Run(request);
    EXPECT_EQ(result.end, RunEnd::kCompleted);
    EXPECT_EQ(result.count, c.count);
    EXPECT_EQ(FileNames(dir_ / "out"), c.files);
    EXPECT_EQ(FileBytes(dir_ / "out/标题1.htm"), "old1");  // never the rename's target
  }
}

TEST_F(GenerationRunTest, SkipWritesOneFileForATitleThatNeverChanges) {
  GenerationRequest request = Request(OutputKind::kDirectory, 100);
  request.settings.duplicates = DuplicateRule::kSkip;
  const RunResult result = Run(request);
  // Only the first of the 100 attempts writes; the other 99 are counted as skipped, not as
  // failures.
  EXPECT_EQ(result.count, 1);
  EXPECT_EQ(result.skipped, 99);
  EXPECT_EQ(FileNames(dir_ / "out"), (std::set<std::string>{"标题.htm"}));
  EXPECT_EQ(result.status_text.rfind("成功生成 1 条。耗费 ", 0), 0u);
}

TEST_F(GenerationRunTest, ArticlesAreSystemCodePageWithoutMark) {
  // Assigning to library_ keeps its address, so the pointer that Request stores sees the new
  // records.
  library_ = MemoryRecordList({Blocks("T", "中文"), Blocks("B", "文")});
  GenerationRequest request = Request(OutputKind::kDirectory, 1);
  ASSERT_EQ(Run(request).count, 1);
  // "中文\r\n正文文" in GBK.
  EXPECT_EQ(FileBytes(dir_ / "out/中文.htm"), "\xD6\xD0\xCE\xC4\r\n\xD5\xFD\xCE\xC4\xCE\xC4");
}

TEST_F(GenerationRunTest, SubdirectoryPassesAndWindowsPath) {
  GenerationRequest request = Request(OutputKind::kDirectory, 5);
  request.settings.path = "C:\\deep\\out";  // no trailing separator; the drive is the home
  request.settings.subdirectories = true;
  request.settings.directory_count = 3;
  const RunResult result = Run(request);
  EXPECT_EQ(result.count, 15);  // not reset between subdirectories
  for (const char* sub : {"1", "2", "3"}) {
    // Each of the three subdirectories gets the full upper limit of 5 articles.
    EXPECT_EQ(FileNames(dir_ / "home/deep/out" / sub).size(), 5u) << sub;
  }
  // No file sits directly in the parent; every article went into a numbered subdirectory.
  EXPECT_TRUE(FileNames(dir_ / "home/deep/out").empty());
}

TEST_F(GenerationRunTest, UpperLimitZeroWritesNothing) {
  const RunResult result = Run(Request(OutputKind::kDirectory, 0));
  EXPECT_EQ(result.end, RunEnd::kCompleted);
  EXPECT_EQ(result.count, 0);
  // A limit of 0 completes with no articles rather than meaning there is no limit.
  EXPECT_TRUE(FileNames(dir_ / "out").empty());
  EXPECT_EQ(result.status_text.rfind("成功生成 0 条。耗费 ", 0), 0u);
}

// A stop clicked while the run's worker was still starting holds: the run ends stopped,
// before its first article, and not as an error.
TEST_F(GenerationRunTest, AStopBeforeTheRunStartsHolds) {
  GenerationRun run(generator_, stop_);
  // The stop is requested before Run is called, yet it still takes effect.
  run.RequestStop();
  const RunResult result = run.Run(Request(OutputKind::kDirectory, 5), observer_);
  EXPECT_EQ(result.end, RunEnd::kStopped);
  EXPECT_EQ(result.count, 0);
  EXPECT_EQ(result.attempts, 0);
  EXPECT_TRUE(FileNames(dir_ / "out").empty());

  // What an element that ran out left in the flag does not stop the next run.
  stop_.Set();
  GenerationRun next(generator_, stop_);
  EXPECT_EQ(next.Run(Request(OutputKind::kDirectory, 5), observer_).count, 5);
}

TEST_F(GenerationRunTest, DirectoryThatCannotBeCreatedEndsWithError) {
  std::ofstream(dir_ / "file") << "x";
  // Three paths that all fail: one under a plain file, an empty path, and a path of only spaces.
  for (const std::string& path : {Dir("file/sub/"), std::string(), std::string("  ")}) {
    // Messages are cleared for each case but phases are not, so only the last phase is checked.
    observer_.messages.clear();
    GenerationRequest request = Request(OutputKind::kDirectory, 5);
    request.settings.path = path;
    const RunResult result = Run(request);
    EXPECT_EQ(result.end, RunEnd::kError) << path;
    EXPECT_THAT(observer_.messages, ElementsAre("创建目录失败！"));
    EXPECT_EQ(result.status_text, "错误");
    EXPECT_EQ(observer_.phases.back(), RunPhase::kFinished);
  }
}

TEST_F(GenerationRunTest, FailedWritesAreNotCountedAndTheFirstReasonIsReported) {
  fs::create_directories(dir_ / "out/标题.htm");  // a directory where the file would go
  GenerationRequest request = Request(OutputKind::kDirectory, 4);
  request.settings.duplicates = DuplicateRule::kOverwrite;
  const RunResult result = Run(request);
  // All four overwrites fail; failed writes are counted apart from count.
  EXPECT_EQ(result.count, 0);
  EXPECT_EQ(result.failed_writes, 4);
  // The reason follows the path after a full-width colon, and the status text ends with the
  // failure count and this first reason.
  EXPECT_EQ(result.first_failure, Dir("out/标题.htm") + "：已有同名的目录");
  EXPECT_THAT(result.status_text, ::testing::StartsWith("成功生成 0 条。耗费 "));
  EXPECT_THAT(result.status_text, ::testing::EndsWith("；写入失败 4 篇，第一篇 " +
                                                      Dir("out/标题.htm") + "：已有同名的目录"));
  EXPECT_EQ(observer_.phases.back(), RunPhase::kFinished);
  EXPECT_EQ(FileNames(dir_ / "out"), std::set<std::string>{});  // no temporary file left
}

TEST_F(GenerationRunTest, OverwriteThatFailsKeepsTheOldArticle) {
  fs::create_directories(dir_ / "out");
  std::ofstream(dir_ / "out/标题.htm") << "old";
  GenerationRequest request = Request(OutputKind::kDirectory, 3);
  request.settings.duplicates = DuplicateRule::kOverwrite;
  RunResult result;
  {
    testing_support::FileSizeLimit limit(5);  // every article is longer
    result = Run(request);
  }
  EXPECT_EQ(result.count, 0);
  EXPECT_EQ(result.failed_writes, 3);
  // The failed overwrite left the old bytes in place and no other file beside them.
  EXPECT_EQ(FileBytes(dir_ / "out/标题.htm"), "old");
  EXPECT_EQ(FileNames(dir_ / "out"), std::set<std::string>{"标题.htm"});
  EXPECT_EQ(result.first_failure, Dir("out/标题.htm") + "：文件超过大小上限");
  // Without the limit the same run replaces it.
  EXPECT_EQ(Run(request).count, 3);
  EXPECT_THAT(FileBytes(dir_ / "out/标题.htm"), ::testing::StartsWith("\xB1\xEA\xCC\xE2\r\n"));
}

TEST_F(GenerationRunTest, SingleFileAndSiteGroupReportWhyWritesFailed) {
  // Each kind is paired with the file its failure is reported against. For a site group the star
  // becomes the counter, so the first file is s1.htm.
  for (const auto& [target, path, file] :
       {std::tuple{OutputKind::kSingleFile, Dir("all.txt"), Dir("all.txt")},
        std::tuple{OutputKind::kSiteGroup, Dir("s*.htm"), Dir("s1.htm")}}) {
    GenerationRequest request = Request(target, 2);
    request.settings.path = path;
    RunResult result;
    {
      testing_support::FileSizeLimit limit(5);
      result = Run(request);
    }
    EXPECT_EQ(result.failed_writes, 2) << path;
    EXPECT_EQ(result.first_failure, file + "：文件超过大小上限") << path;
  }
}

TEST_F(GenerationRunTest, RunawaySelfReferenceEndsTheRunWithTheElementNamed) {
  // F's text repeats a reference to F eight times, and P and Q each reference the other four
  // times, so with nesting on both grow without bound.
  std::string eight;
  for (int i = 0; i < 8; ++i) eight += "甲【F】\r\n";
  library_.Add(Blocks("F", eight));
  library_.Add(Blocks("P", "p【Q】【Q】【Q】【Q】"));
  library_.Add(Blocks("Q", "q【P】【P】【P】【P】"));
  // Each template is paired with the names the status text should give: F alone, or the cycle as P
  // then Q.
  for (const auto& [text, named] : {std::pair{std::string("【F】"), std::string("【F】")},
                                    std::pair{std::string("【P】"), std::string("【P】【Q】")}}) {
    GenerationRequest request = Request(OutputKind::kSingleFile, 2);
    request.settings.path = Dir("all.txt");
    request.templates = {text};
    request.switches.nest_elements = true;
    const RunResult result = Run(request);
    EXPECT_EQ(result.end, RunEnd::kCompleted);
    EXPECT_EQ(result.count, 2);
    EXPECT_THAT(result.status_text,
                ::testing::EndsWith("；元素" + named + "引用了自己，2 篇文章的展开已截断"));
    // Each of the two articles is cut at kMaxArticleBytes, plus the two-byte line break a single
    // file puts after each article, as in SingleFileAccumulatesAndStartsAfresh.
    EXPECT_LE(FileBytes(dir_ / "all.txt").size(), 2 * (ExpansionEngine::kMaxArticleBytes + 2));
  }
}

TEST_F(GenerationRunTest, ReferencesNoLibraryHoldsAreReportedAndTheRunGoesAhead) {
  GenerationRequest request = Request(OutputKind::kDirectory, 2);
  request.templates = {"【T】\r\n【无此元素】【B】【也没有】"};
  const RunResult result = Run(request);
  EXPECT_EQ(result.count, 2);
  // Each missing name is listed once, without brackets, in template order, and the observer gets
  // all of them in one report even though two articles were made.
  EXPECT_THAT(result.unresolved, ElementsAre("无此元素", "也没有"));
  ASSERT_EQ(observer_.unresolved.size(), 1u);
  EXPECT_THAT(observer_.unresolved[0], ElementsAre("无此元素", "也没有"));

  observer_.unresolved.clear();
  request.templates = {"【T】\r\n【B】"};
  // A template whose references all resolve reports nothing, not even an empty list.
  EXPECT_TRUE(Run(request).unresolved.empty());
  EXPECT_TRUE(observer_.unresolved.empty());
}

TEST_F(GenerationRunTest, StopTakesEffectWithinOneArticle) {
  GenerationRun run(generator_, stop_);
  // The hook registered below for G produces G's text in each article, so the hook's call count
  // tracks the articles.
  library_ = MemoryRecordList({Blocks("T", "标题"), {"G", "", 2, ""}});
  int articles = 0;
  generator_.hooks["G"] = [&] {
    // The stop is requested while the third article is being built; that article is dropped, which
    // leaves count at 2.
    if (++articles == 3) run.RequestStop();
    return std::string("g");
  };
  GenerationRequest request = Request(OutputKind::kDirectory, 100);
  request.templates = {"【T】\r\n【G】"};
  const RunResult result = run.Run(request, observer_);
  EXPECT_EQ(result.end, RunEnd::kStopped);
  EXPECT_EQ(result.count, 2);  // the third article is dropped
  EXPECT_EQ(FileNames(dir_ / "out").size(), 2u);
  EXPECT_EQ(result.status_text.rfind("成功生成 2 条。", 0), 0u);
}

TEST_F(GenerationRunTest, StopFromAnotherThreadWhileRunning) {
  GenerationRun run(generator_, stop_);
  // The limit is far beyond anything the test reaches, so only the stop can end the run.
  GenerationRequest request = Request(OutputKind::kSingleFile, 1000000000);
  request.settings.path = Dir("all.txt");
  // The stop comes once the run reports being past its first article (which can take a
  // while in a sanitizer build, where the first encoding builds its tables).
  struct Observer : RecordingObserver {
    // Keeps only the latest attempt number, stored atomically because the stopper thread polls it.
    void Progress(const RunProgress& progress) override { attempt.store(progress.attempt); }
    std::atomic<std::int64_t> attempt{0};
  } observer;
  std::thread stopper([&] {
    while (observer.attempt.load() < 2) std::this_thread::yield();
    run.RequestStop();
  });
  const RunResult result = run.Run(request, observer);
  stopper.join();
  EXPECT_EQ(result.end, RunEnd::kStopped);
  EXPECT_GT(result.count, 0);
  EXPECT_EQ(static_cast<std::int64_t>(FileBytes(dir_ / "all.txt").size()),
            result.count * 14);  // "标题\r\n正文" + one of 甲乙丙 + CR LF in GBK
}

TEST_F(GenerationRunTest, ExhaustedElementEndsTheRunWithoutItsArticle) {
  // The test expects T, with the options given, to run out after its values x and y. With
  // stop_on_exhaustion the run then ends as kExhausted without writing the article that found T
  // exhausted.
  library_ = MemoryRecordList({Blocks("T", "x|y", {{1, "|"}, {5, "2"}, {12, "真"}}),
                               Blocks("B", "b", {{1, "|"}, {5, "1"}})});  // B never runs out
  GenerationRequest request = Request(OutputKind::kDirectory, 10);
  request.switches.stop_on_exhaustion = true;
  const RunResult result = Run(request);
  EXPECT_EQ(result.end, RunEnd::kExhausted);
  EXPECT_EQ(result.count, 2);
  EXPECT_EQ(FileNames(dir_ / "out"), (std::set<std::string>{"x.htm", "y.htm"}));
}

TEST_F(GenerationRunTest, NoTemplatesIsAnError) {
  GenerationRequest request = Request(OutputKind::kDirectory, 10);
  request.templates.clear();
  EXPECT_EQ(Run(request).end, RunEnd::kError);
  // The expected message is the shared constant, so the test does not repeat its text.
  EXPECT_THAT(observer_.messages, ElementsAre(std::string(kNoTemplatesMessage)));
}

TEST_F(GenerationRunTest, ProgressIsRateLimitedAndEndsWithTheCount) {
  const RunResult result = Run(Request(OutputKind::kSingleFile, 2000));
  ASSERT_EQ(result.count, 2000);
  ASSERT_FALSE(observer_.progresses.empty());
  // 2000 articles give fewer than 50 progress reports, and the last report carries the final count
  // of 2000.
  EXPECT_LT(observer_.progresses.size(), 50u);
  EXPECT_EQ(observer_.progresses.back().count_text, "已生成..2000");
  EXPECT_EQ(observer_.progresses.back().loop_text, "已循环 2000");
}

TEST_F(GenerationRunTest, SingleFileAccumulatesAndStartsAfresh) {
  GenerationRequest request = Request(OutputKind::kSingleFile, 3);
  // With extension txt and no file name in the path, the single file is 文章库.txt inside out/.
  request.settings.extension = "txt";
  library_ = MemoryRecordList({Blocks("T", "中"), Blocks("B", "文")});
  ASSERT_EQ(Run(request).count, 3);
  EXPECT_EQ(observer_.completed_path, Dir("out/文章库.txt"));
  // One article's bytes followed by the CR LF that separates articles.
  const std::string one = "\xD6\xD0\r\n\xD5\xFD\xCE\xC4\xCE\xC4\r\n";
  EXPECT_EQ(FileBytes(dir_ / "out/文章库.txt"), one + one + one);
  // A second run with a limit of 1 leaves one article, so the file is started afresh rather than
  // appended to.
  request.settings.upper_limit = 1;
  ASSERT_EQ(Run(request).count, 1);
  EXPECT_EQ(FileBytes(dir_ / "out/文章库.txt"), one);
}

TEST_F(GenerationRunTest, AFullDiskCountsNothingAndLeavesNoPartialArticle) {
  struct Case {
    OutputKind target;
    std::string path;
    std::string file;
  };
  // For the directory kind the path is the temporary directory itself, and the file name comes
  // from the title.
  const Case cases[] = {{OutputKind::kSingleFile, Dir("all.txt"), "all.txt"},
                        {OutputKind::kDirectory, Dir(), "标题.htm"},
                        {OutputKind::kSiteGroup, Dir("s*.htm"), "s1.htm"}};
  for (const Case& c : cases) {
    GenerationRequest request = Request(c.target, 5);
    request.settings.path = c.path;
    RunResult result;
    {
      testing_support::FileSizeLimit limit(10);  // every article is longer
      result = Run(request);
    }
    EXPECT_EQ(result.count, 0) << c.file;
    EXPECT_EQ(result.failed_writes, 5) << c.file;
    // A missing file and an empty file both pass; no partial article bytes remain for any kind.
    EXPECT_EQ(ReadFileBytes(dir_ / c.file).value_or(""), "") << c.file;
  }
}

TEST_F(GenerationRunTest, SingleFileThatCannotBeOpenedEndsWithError) {
  // A directory at the single file's path stops the run with an error naming the path. This
  // differs from per-article write failures, which are only counted.
  fs::create_directories(dir_ / "out/a.txt");
  GenerationRequest request = Request(OutputKind::kSingleFile, 5);
  request.settings.path = Dir("out/a.txt");
  EXPECT_EQ(Run(request).end, RunEnd::kError);
  EXPECT_THAT(observer_.messages, ElementsAre("打开文件失败：" + Dir("out/a.txt")));
}

TEST_F(GenerationRunTest, SiteGroupCounters) {
  struct Case {
    bool letters;
    std::int64_t start;
    std::vector<std::string> dirs;
  };
  // Letters count from A with no zero, so a start of 26 gives Z, then AA and AB. A decimal start
  // of 0 yields the same directories as a start of 1.
  const Case cases[] = {{false, 1, {"site1", "site2", "site3"}},
                        {true, 1, {"siteA", "siteB", "siteC"}},
                        {false, 0, {"site1", "site2", "site3"}},
                        {true, 26, {"siteZ", "siteAA", "siteAB"}}};
  for (const Case& c : cases) {
    fs::remove_all(dir_ / "g");
    GenerationRequest request = Request(OutputKind::kSiteGroup, 3);
    // The star in the middle level is replaced by the counter, and each site directory gets its
    // own index.htm.
    request.settings.path = Dir("g/site*/index.htm");
    request.settings.site_group = {.letters = c.letters, .start_value = c.start};
    ASSERT_EQ(Run(request).count, 3);
    std::set<std::string> dirs;
    for (const auto& entry : fs::directory_iterator(dir_ / "g")) {
      dirs.insert(PathToUtf8(entry.path().filename()));
      EXPECT_TRUE(fs::is_regular_file(entry.path() / "index.htm"));
    }
    EXPECT_EQ(dirs, std::set<std::string>(c.dirs.begin(), c.dirs.end()));
  }
}

TEST_F(GenerationRunTest, SiteGroupFailureDoesNotAdvanceTheCounter) {
  // A plain file named site2 blocks the second site's directory.
  std::ofstream(dir_ / "site2") << "a file where a directory should go";
  GenerationRequest request = Request(OutputKind::kSiteGroup, 3);
  request.settings.path = Dir("site*/a.htm");
  const RunResult result = Run(request);
  // site1 written; site2 fails three times over (the counter stays at 2).
  EXPECT_EQ(result.count, 1);
  // site2 fails on each of the three attempts after site1, yet only two messages are reported.
  EXPECT_EQ(observer_.messages.size(), 2u);
  EXPECT_THAT(observer_.messages[0], HasSubstr("创建递进文件路径失败！"));
}

TEST_F(GenerationRunTest, SiteGroupWithoutStarRewritesOneFile) {
  GenerationRequest request = Request(OutputKind::kSiteGroup, 4);
  request.settings.path = Dir("one.htm");
  // Without a star there is no counter: all four articles rewrite one.htm and each counts as
  // written.
  EXPECT_EQ(Run(request).count, 4);
  EXPECT_EQ(FileNames(dir_), (std::set<std::string>{"one.htm"}));
}

// Reads every row of the named table, recording a test failure and returning no rows when the file
// cannot be opened or read.
std::vector<MdbRow> Rows(const fs::path& path, const std::string& table) {
  std::string error;
  auto database = MdbDatabase::Open(path, false, &error);
  EXPECT_TRUE(database) << error;
  if (!database) return {};
  std::vector<MdbRow> rows;
  EXPECT_TRUE(database->ReadRows(*database->FindTable(table), &rows, &error)) << error;
  return rows;
}

TEST_F(GenerationRunTest, AccessBuiltInLayoutIsReplacedEveryRun) {
  library_ = MemoryRecordList({Blocks("T", "标题"), Blocks("B", "")});
  GenerationRequest request = Request(OutputKind::kAccess, 3);
  request.templates = {"【T】\r\n【B】"};
  request.settings.title.remove_first_line = true;  // empty articles: stored as one space
  ASSERT_EQ(Run(request).count, 3);
  EXPECT_EQ(observer_.completed_path, Dir("out/文章库.mdb"));
  auto rows = Rows(dir_ / "out/文章库.mdb", "Brenvo");
  ASSERT_EQ(rows.size(), 3u);
  // The first row is numbered 1 and holds the title, and its next two columns hold the single
  // space an empty value is stored as.
  EXPECT_EQ(rows[0][0].ToText(), "1");
  EXPECT_EQ(rows[0][1].text, "标题");
  EXPECT_EQ(rows[0][2].text, " ");
  EXPECT_EQ(rows[0][3].text, " ");
  // A second run with a limit of 2 leaves 2 rows; the built-in layout's database is replaced, not
  // appended to.
  request.settings.upper_limit = 2;
  ASSERT_EQ(Run(request).count, 2);
  EXPECT_EQ(Rows(dir_ / "out/文章库.mdb", "Brenvo").size(), 2u);
}

// A new database is written under a temporary name: while a run writes, the file at the
// path is the previous run's, whole; the new one takes its place when the run ends.
TEST_F(GenerationRunTest, AccessNewDatabaseAppearsWholeWhenTheRunEnds) {
  library_ = MemoryRecordList({Blocks("T", "标题"), Blocks("B", "正文")});
  GenerationRequest request = Request(OutputKind::kAccess, 3);
  request.templates = {"【T】\r\n【B】"};
  ASSERT_EQ(Run(request).count, 3);
  const fs::path path = dir_ / "out/文章库.mdb";
  class Observer : public RecordingObserver {
   public:
    Observer(fs::path path, std::string old) : path_(std::move(path)), old_(std::move(old)) {}
    void Progress(const RunProgress& progress) override {
      RecordingObserver::Progress(progress);
      ++seen;
      // Counts the progress reports at which the path still held the previous run's database, byte
      // for byte.
      seen_old += FileBytes(path_) == old_ ? 1 : 0;
    }
    int seen = 0, seen_old = 0;

   private:
    fs::path path_;
    std::string old_;
  } observer(path, FileBytes(path));
  request.settings.upper_limit = 5;
  GenerationRun run(generator_, stop_);
  EXPECT_EQ(run.Run(request, observer).count, 5);
  // At least one report during the run saw the old file whole; afterwards the unpublished
  // temporary path is gone.
  EXPECT_GT(observer.seen_old, 0) << observer.seen << " progress reports";
  EXPECT_EQ(Rows(path, "Brenvo").size(), 5u);
  EXPECT_FALSE(fs::exists(MdbDatabase::UnpublishedPath(path)));
}

TEST_F(GenerationRunTest, AccessExistingTableByColumnNumbers) {
  const fs::path db = dir_ / "mine.mdb";
  ASSERT_TRUE(MdbDatabase::CreateBuiltIn(db, nullptr));
  library_ = MemoryRecordList({Blocks("T", "标题"), Blocks("B", "甲")});
  GenerationRequest request = Request(OutputKind::kAccess, 2);
  request.settings.path = PathToUtf8(db);
  AccessSettings& access = request.settings.access;
  access.existing_database = true;
  access.table = "Brenvo";
  access.title_column = 0;  // unwritten
  access.content_column = 2;
  // Column numbers count from 1 and 0 means unwritten: content 2, random 3 and custom 4 land in
  // row[1], row[2] and row[3].
  access.random_column = 3;
  access.description_column = 0;
  access.custom_column = 4;
  access.custom_values = "自定";
  ASSERT_EQ(Run(request).count, 2);
  ASSERT_EQ(Run(request).count, 2);  // appended, not replaced
  const auto rows = Rows(db, "Brenvo");
  ASSERT_EQ(rows.size(), 4u);
  for (const MdbRow& row : rows) {
    EXPECT_EQ(row[1].text, "标题\r\n正文甲");  // the content column holds the whole article
    // The random column holds nine decimal digits.
    EXPECT_THAT(row[2].text, ::testing::MatchesRegex("[0-9]{9}"));
    EXPECT_EQ(row[3].text, "自定");
  }
}

TEST_F(GenerationRunTest, AccessColumnsAreCheckedBeforeAnythingIsWritten) {
  const fs::path db = dir_ / "mine.mdb";
  ASSERT_TRUE(MdbDatabase::CreateBuiltIn(db, nullptr));
  const std::string before = FileBytes(db);
  struct Case {
    std::string table;
    std::int64_t title_column;
    std::string message_start;
  };
  // Each case must fail before anything is written: a column past the table's end, column 1, which
  // is auto-numbered, a negative column, and a table the database lacks.
  const Case cases[] = {{"Brenvo", 9, "打开表失败：Brenvo\r\n标题字段 9"},
                        {"Brenvo", 1, "打开表失败：Brenvo\r\n标题字段 1 是自动编号列"},
                        {"Brenvo", -1, "打开表失败：Brenvo\r\n标题字段 -1"},
                        {"contents", 2, "打开表失败：contents"}};
  for (const Case& c : cases) {
    observer_.messages.clear();
    GenerationRequest request = Request(OutputKind::kAccess, 2);
    request.settings.path = PathToUtf8(db);
    request.settings.access.existing_database = true;
    request.settings.access.table = c.table;
    request.settings.access.title_column = c.title_column;
    request.settings.access.custom_column = 0;
    EXPECT_EQ(Run(request).end, RunEnd::kError);
    ASSERT_EQ(observer_.messages.size(), 1u);
    EXPECT_EQ(observer_.messages[0].rfind(c.message_start, 0), 0u) << observer_.messages[0];
  }
  // After the four failed runs the file's bytes are unchanged.
  EXPECT_EQ(FileBytes(db), before);
}

TEST_F(GenerationRunTest, AccessExistingDatabaseMissing) {
  GenerationRequest request = Request(OutputKind::kAccess, 2);
  request.settings.path = Dir("none.mdb");
  request.settings.access.existing_database = true;
  EXPECT_EQ(Run(request).end, RunEnd::kError);
  ASSERT_EQ(observer_.messages.size(), 1u);
  EXPECT_THAT(observer_.messages[0], HasSubstr("当前设置：生成到 Access 数据库"));
  // A missing database is not created as a side effect of the failure.
  EXPECT_FALSE(fs::exists(dir_ / "none.mdb"));
}

TEST_F(GenerationRunTest, SeveralDatabasesInTurn) {
  // A plain file named blocker makes the second database's directory impossible to create.
  std::ofstream(dir_ / "blocker") << "x";
  GenerationRequest request = Request(OutputKind::kAccess, 10);
  request.settings.access.several_databases = true;
  request.settings.access.database_list =
      Dir("a.mdb") + "\r\n" + Dir("blocker/b.mdb") + "\r\n" + Dir("c.mdb");
  const RunResult result = Run(request);
  EXPECT_EQ(result.count, 10);  // of the last database
  // total_written adds up the databases that were written, 10 each in a.mdb and c.mdb; the one
  // that failed adds nothing.
  EXPECT_EQ(result.total_written, 20);
  EXPECT_EQ(Rows(dir_ / "a.mdb", "Brenvo").size(), 10u);
  EXPECT_EQ(Rows(dir_ / "c.mdb", "Brenvo").size(), 10u);
  EXPECT_THAT(observer_.messages, ElementsAre("创建目录失败！"));
  // The last progress text names the database its count belongs to.
  EXPECT_EQ(observer_.progresses.back().count_text, "已生成..10(" + Dir("c.mdb") + ")");
}

TEST(GeneratePreviewTest, EveryPreviewStartsAfresh) {
  MemoryRecordList library({Blocks("A", "x|y|z", {{1, "|"}, {5, "2"}})});
  FakeGenerator generator;
  StopFlag stop;
  for (int i = 0; i < 2; ++i) {
    // Both calls return A's first value x rather than advancing to y, since each preview starts
    // fresh.
    const PreviewResult preview = GeneratePreview({"【A】"}, {&library}, {}, generator, stop);
    EXPECT_TRUE(preview.prepared);
    EXPECT_FALSE(preview.stopped);
    EXPECT_EQ(preview.article, "x");
  }
  // A preview names what it could not expand.
  library.Add(Blocks("R", "r【R】【R】"));
  // With nesting on, R references itself and is reported as runaway, while 无 has no record and is
  // reported as unresolved.
  const PreviewResult preview =
      GeneratePreview({"【A】【R】【无】"}, {&library}, {.nest_elements = true}, generator, stop);
  EXPECT_THAT(preview.unresolved, ElementsAre("无"));
  EXPECT_THAT(preview.runaway.elements, ElementsAre("R"));
}

}  // namespace
}  // namespace brenvo

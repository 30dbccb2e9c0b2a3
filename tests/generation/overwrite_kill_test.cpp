// A run killed while it writes leaves whole articles only: an overwritten article file is
// either as it was or one whole new article, a new article file is whole or absent, and the
// single accumulating file keeps its old content until the run ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "generation/output_targets.h"
#include "core/file_io.h"
#include "generation_fixture.h"
#include "support/killed_writer.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;

class NoMessages : public TargetMessages {
 public:
  void Message(std::string_view) override {}
};

// An article of about 2 MB in one letter, so that a kill lands while one is written.
std::string Article(int step) { return std::string(2'000'000, static_cast<char>('a' + step % 26)); }

TEST(OverwriteKillTest, AKilledOverwriteLeavesTheOldArticleOrAWholeNewOne) {
  std::error_code error;
  const fs::path base =
      fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
  const fs::path dir = base / ("brenvo-overwrite-kill-" + std::to_string(::getpid()));
  GenerationSettings settings;
  settings.target = OutputKind::kDirectory;
  settings.duplicates = DuplicateRule::kOverwrite;
  settings.path = PathToUtf8(dir) + "/";
  settings.extension = "htm";
  std::set<std::string> whole;
  for (int step = 0; step < 26; ++step) whole.insert(Article(step));
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string old_article = "old article";
    { std::ofstream(dir / "标题.htm", std::ios::binary) << old_article; }
    const testing_support::KilledWriter writer = testing_support::RunAndKill(
        [&](const std::function<void(int)>& report) {
          Random random;
          NoMessages messages;
          std::unique_ptr<OutputTarget> target = MakeOutputTarget(settings, "/", random);
          if (!target->Open(messages)) return;
          for (int step = 0; step < 1000; ++step) {
            if (!target->Write(Article(step), "标题", step, messages).written) return;
            report(step);
          }
        },
        2, static_cast<unsigned>(round * 500));
    ASSERT_TRUE(writer.killed) << "the writes ended on their own";
    const std::string now = testing_support::FileBytes(dir / "标题.htm");
    EXPECT_TRUE(now == old_article || whole.count(now) != 0)
        << "a partial article of " << now.size() << " bytes";
    EXPECT_NE(now, old_article);  // steps 0 to 2 were reported complete
  }
  fs::remove_all(dir);
}

fs::path KillDirectory(const char* what) {
  std::error_code error;
  const fs::path base =
      fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
  return base / (std::string("brenvo-") + what + "-kill-" + std::to_string(::getpid()));
}

// Every article under its own name ("标题", "标题1", ...): each file is one whole article,
// and nothing else (no temporary) is in the folder.
TEST(GenerationKillTest, AKilledRunToAFolderLeavesWholeArticlesOnly) {
  const fs::path dir = KillDirectory("folder");
  GenerationSettings settings;
  settings.target = OutputKind::kDirectory;
  settings.duplicates = DuplicateRule::kRename;
  settings.path = PathToUtf8(dir) + "/";
  settings.extension = "htm";
  std::set<std::string> whole;
  for (int step = 0; step < 26; ++step) whole.insert(Article(step));
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove_all(dir);
    const testing_support::KilledWriter writer = testing_support::RunAndKill(
        [&](const std::function<void(int)>& report) {
          Random random;
          NoMessages messages;
          std::unique_ptr<OutputTarget> target = MakeOutputTarget(settings, "/", random);
          if (!target->Open(messages)) return;
          for (int step = 0; step < 100; ++step) {
            if (!target->Write(Article(step), "标题", step, messages).written) return;
            report(step);
          }
          target->Close();
        },
        2, static_cast<unsigned>(round * 700));
    ASSERT_TRUE(writer.killed) << "the writes ended on their own";
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = PathToUtf8(entry.path().filename());
      EXPECT_TRUE(name.starts_with("标题") && name.ends_with(".htm")) << "a temporary: " << name;
      EXPECT_EQ(whole.count(testing_support::FileBytes(entry.path())), 1u)
          << "a cut article: " << name;
    }
  }
  fs::remove_all(dir);
}

// The single file is replaced when the run ends: a kill before leaves the old articles, byte
// for byte, and no part of the new ones; a run that ends puts all of its articles there.
TEST(GenerationKillTest, AKilledRunToOneFileLeavesTheOldFileWhole) {
  const fs::path dir = KillDirectory("one-file");
  GenerationSettings settings;
  settings.target = OutputKind::kSingleFile;
  settings.path = PathToUtf8(dir / "文章库.txt");
  const std::string old_articles = "旧文章一\r\n旧文章\r\n二\r\n";
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove_all(dir);
    fs::create_directories(dir);
    { std::ofstream(dir / "文章库.txt", std::ios::binary) << old_articles; }
    const testing_support::KilledWriter writer = testing_support::RunAndKill(
        [&](const std::function<void(int)>& report) {
          Random random;
          NoMessages messages;
          std::unique_ptr<OutputTarget> target = MakeOutputTarget(settings, "/", random);
          if (!target->Open(messages)) return;
          for (int step = 0; step < 400; ++step) {
            if (!target->Write(Article(step), "", step, messages).written) return;
            report(step);
          }
          target->Close();
        },
        2, static_cast<unsigned>(round * 700));
    ASSERT_TRUE(writer.killed) << "the writes ended on their own";
    EXPECT_EQ(testing_support::FileBytes(dir / "文章库.txt"), old_articles);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 1u);  // no temporary beside it
  }
  Random random;
  NoMessages messages;
  std::unique_ptr<OutputTarget> target = MakeOutputTarget(settings, "/", random);
  ASSERT_TRUE(target->Open(messages));
  for (int step = 0; step < 3; ++step)
    ASSERT_TRUE(target->Write("第" + std::to_string(step), "", step, messages).written);
  EXPECT_EQ(target->Close(), 0);
  EXPECT_EQ(testing_support::FileBytes(dir / "文章库.txt"), "第0\r\n第1\r\n第2\r\n");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace brenvo
